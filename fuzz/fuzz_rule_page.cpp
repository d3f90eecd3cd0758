// Rule pages as they come from the content: any file text de-scrambled and
// its transcriptions drawn; and any body scrambled and de-scrambled again.
#include "FuzzSupport.h"
#include "codecs/RulePageCodec.h"
#include "pages/PhoneticHtml.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    QStringDecoder big5("Big5");
    // Files are read from byte 2 on, as the program reads them.
    const QString text = big5.decode(bytes.mid(2));
    const QString body = DecodeRulePage(text);
    ReplacePhoneticInHtml(QStringLiteral("file:///data/symbol/"), body, 27);
    ReplacePhoneticInHtml(QStringLiteral("file:///data/symbol/"), text, 48);

    // What the content builder writes, the program reads back unchanged.
    if (IsBig5Encodable(text)) {
        const QString file = EncodeRulePage(text);
        FUZZ_CHECK(DecodeRulePage(file) == text);
    }
    return 0;
}
