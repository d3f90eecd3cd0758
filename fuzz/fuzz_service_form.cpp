// A client's form body and request head, as the service receives them: any
// bytes parse, the keyed pages answer, and the guard's judgement is sound.
#include "FuzzSupport.h"
#include "RequestGuard.h"
#include "ServiceAnswers.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QMap<QString, QString> form = ParseFormBody(QString::fromUtf8(bytes));
    ServiceConfig config;
    config.accessKey = QStringLiteral("k");
    config.versions.insert(QStringLiteral("vrn"), QStringLiteral("2.0.0"));
    config.dataVersions.insert(QStringLiteral("vrn"), QStringLiteral("2024.05.01"));
    config.news.insert(QStringLiteral("vrn"), QStringLiteral("{base}news/vrn/"));
    for (const char* page : {"p_getconn.asp", "p_getversion.asp", "p_all_getdbver.asp", "p_publisher_news.asp"}) {
        const ServiceAnswer answer = AnswerKeyedPage(QString::fromLatin1(page), form, config, QStringLiteral("http://127.0.0.1/"), QDateTime());
        if (form.value(QStringLiteral("key")) != config.accessKey)
            FUZZ_CHECK(answer.status == 403 && answer.text == QStringLiteral("ERR_KEY"));
    }

    const RequestLimits limits;
    const HeadCheck check = CheckRequestHead(std::string_view(bytes.constData(), std::size_t(bytes.size())), limits);
    if (check.verdict == HeadVerdict::Complete)
        FUZZ_CHECK(check.requestBytes <= std::size_t(bytes.size())
                   && check.requestBytes <= limits.maxHeadBytes + limits.maxBodyBytes);
    if (check.verdict == HeadVerdict::NeedMore)
        FUZZ_CHECK(check.requestBytes == 0 || check.requestBytes > std::size_t(bytes.size()));
    // A verdict never changes once the head has all arrived: more bytes
    // after the request do not turn it into a refusal.
    if (check.verdict == HeadVerdict::Complete) {
        const QByteArray more = bytes + "GET / HTTP/1.1\r\n";
        const HeadCheck again = CheckRequestHead(std::string_view(more.constData(), std::size_t(more.size())), limits);
        FUZZ_CHECK(again.verdict == HeadVerdict::Complete && again.requestBytes == check.requestBytes);
    }
    return 0;
}
