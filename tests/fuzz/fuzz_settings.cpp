// settings.ini: the input is the file. Reading keys, and writing one, which must keep the
// others as they read.

#include "app/settingsstore.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString path = Fuzz::writeFile(QStringLiteral("settings.ini"), Fuzz::bytesOf(data, size));
    App::SettingsStore store(path);
    const QString before = store.readString(QStringLiteral("AzureKey"));
    store.readInt(QStringLiteral("ShowUpdate"), 0);
    store.contains(QStringLiteral("Language"));
    const QString value = QStringLiteral(" a \"value\" ");
    if (store.writeString(QStringLiteral("FuzzKey"), value)) {
        Fuzz::check(store.readString(QStringLiteral("FuzzKey")) == value, "a write reads back");
        Fuzz::check(store.readString(QStringLiteral("AzureKey")) == before,
                    "a write changes only its own key");
    }
    return 0;
}
