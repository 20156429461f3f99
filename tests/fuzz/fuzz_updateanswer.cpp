// The update service's answer: the input is the JSON body.

#include "fuzzsupport.h"
#include "services/updateanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray body = Fuzz::bytesOf(data, size).toByteArray();
    if (const std::optional<Services::UpdateAnswer> answer = Services::parseUpdateAnswer(body))
        Services::isUpdateNoticeDue(answer->version, QStringLiteral("4.8.0.0"), 1);
    return 0;
}
