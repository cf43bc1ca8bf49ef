#pragma once
#include <QString>

namespace devserver {

class Store;

// The server's own settings, table zz_server_settings(name, value). A missing table or row gives the
// default; a length factor other than 1 or 2 is refused in favour of the default, because every
// multibyte column width of the editor is multiplied by it.
struct ServerSettings {
    static constexpr const char* kTable = "zz_server_settings";
    static constexpr const char* kInterfaceVersionName = "interface_version";
    static constexpr const char* kLengthFactorName = "length_factor";
    static constexpr const char* kDefaultInterfaceVersion = "x100";
    static constexpr qint32 kDefaultLengthFactor = 1;

    QString interfaceVersion = QString::fromLatin1(kDefaultInterfaceVersion);
    qint32 lengthFactor = kDefaultLengthFactor;
};

ServerSettings readServerSettings(Store& store);

}  // namespace devserver
