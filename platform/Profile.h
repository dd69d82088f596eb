#pragma once

#include <QString>

namespace platform {

/** \brief The per-user profile: sections and entries stored in the registry store.
 *
 * Values live under HKEY_CURRENT_USER\Software\<registry key>\<application
 * name>\<section>. The registry key and the application name are set once at
 * start; until then they are "Local Dorv Applications" and "DORV XQV Software".
 * Any thread.
 */
namespace Profile {

void setRoot(const QString& registryKey, const QString& appName);
/** \brief Full registry key of a profile section. */
QString sectionKey(const QString& section);

QString getString(const QString& section, const QString& entry, const QString& fallback = {});
/** \brief Writes a text entry, creating the section's key; false when the store refused. */
bool writeString(const QString& section, const QString& entry, const QString& value);
int getInt(const QString& section, const QString& entry, int fallback);
bool writeInt(const QString& section, const QString& entry, int value);

} // namespace Profile

} // namespace platform
