/*
 * Builds a registry path from two process-wide names and hands reads and writes to the Registry
 * store. One mutex guards the names and is held only while they are set or joined into a path, not
 * during store access. A later change of root redirects the calls that follow; entries already
 * written stay under the former path.
 */
#include "platform/Profile.h"

#include "platform/Registry.h"

#include <mutex>

namespace platform::Profile {

namespace {

std::mutex& rootMutex()
{
    static std::mutex m;
    return m;
}

// Returns a bare reference: the caller holds rootMutex for as long as it uses it.
QString& registryKey()
{
    static QString key = QStringLiteral("Local Dorv Applications");
    return key;
}

QString& appName()
{
    static QString name = QStringLiteral("DORV XQV Software");
    return name;
}

} // namespace

void setRoot(const QString& key, const QString& name)
{
    std::lock_guard lock(rootMutex());
    registryKey() = key;
    appName() = name;
}

QString sectionKey(const QString& section)
{
    std::lock_guard lock(rootMutex());
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\") + registryKey() + QLatin1Char('\\') + appName() +
           QLatin1Char('\\') + section;
}

QString getString(const QString& section, const QString& entry, const QString& fallback)
{
    const auto v = Registry::instance().value(sectionKey(section), entry);
    // An entry of another type counts as absent, but a stored empty text is returned as it is.
    return v && v->type == RegType::String ? v->text : fallback;
}

bool writeString(const QString& section, const QString& entry, const QString& value)
{
    Registry& reg = Registry::instance();
    const QString key = sectionKey(section);
    // The key comes first, since setValue refuses one that does not exist.
    return reg.createKey(key) && reg.setValue(key, entry, RegValue::fromText(value));
}

int getInt(const QString& section, const QString& entry, int fallback)
{
    const auto v = Registry::instance().value(sectionKey(section), entry);
    return v && v->type == RegType::Dword ? static_cast<int>(v->number) : fallback;
}

bool writeInt(const QString& section, const QString& entry, int value)
{
    Registry& reg = Registry::instance();
    const QString key = sectionKey(section);
    // Negative numbers survive the unsigned store: -1 is kept as 4294967295, and getInt casts it
    // back to -1.
    return reg.createKey(key) && reg.setValue(key, entry, RegValue::fromNumber(static_cast<uint32_t>(value)));
}

} // namespace platform::Profile
