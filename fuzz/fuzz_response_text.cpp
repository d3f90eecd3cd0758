// Service answers: any bytes a server (or anyone between) sends back.
#include "FuzzSupport.h"
#include "online/ResponseText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const std::optional<QString> text = ResponseBytesToText(bytes);
    // Plain ASCII comes through as it is; every answer that converts has at
    // most one character per byte.
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        FUZZ_CHECK(text && *text == QString::fromLatin1(bytes));
    if (text)
        FUZZ_CHECK(text->size() <= bytes.size());
    return 0;
}
