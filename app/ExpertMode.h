#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

/** \brief The expert password: a setting of the installation, kept as a salted hash.
 *
 * The setting is the registry value "HKEY_LOCAL_MACHINE\SOFTWARE\Prg\ExpertPassword" in the form
 * "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". Without the value the
 * installation's default password applies, held only as such a hash. A value
 * that cannot be read as a hash accepts no password. GUI thread.
 */
namespace ExpertPassword {

//! Registry path of the setting.
constexpr const char* SettingPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg\\ExpertPassword";

/** \brief The stored hash text in force (the setting, or the default's hash when it is missing). */
QString StoredHash();

/** \brief True when the typed text is the expert password exactly (case and blanks count).
 *
 * The derived keys are compared in constant time.
 */
bool Verify(const QString& typed);

/** \brief Stores a new password as a salted hash with a fresh random salt; false when the store refused. */
bool Set(const QString& password);

/** \brief Removes the setting, so that the default password applies again. */
void ResetToDefault();

/** \brief The hash text of a password with the given salt and iteration count. */
QString HashText(const QString& password, const QByteArray& salt, int iterations);

/** \brief Compares two byte strings in time that depends only on their lengths. */
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace ExpertPassword

/** \brief Toggles the expert mode (the Ctrl+Alt+F12 command).
 *
 * On: switches it off. Off: asks for the password through `askPassword`
 * (true = the right password was typed) and switches it on when it says so.
 * Whenever the mode ends up off, the test mode is switched off. Returns the
 * new mode. Works on the run-time flags of `sharedRuntime()`.
 */
int ToggleExpertMode(const std::function<bool()>& askPassword);
