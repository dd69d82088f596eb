#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform {

/** \brief Type of a stored registry value. */
enum class RegType
{
    String, //!< text (REG_SZ)
    Dword   //!< 32-bit number (REG_DWORD)
};

/** \brief One registry value: its type and its data. */
struct RegValue
{
    RegType type = RegType::String;
    QString text;        //!< data of a text value
    uint32_t number = 0; //!< data of a number value

    static RegValue fromText(const QString& t) { return {RegType::String, t, 0}; }
    static RegValue fromNumber(uint32_t n) { return {RegType::Dword, {}, n}; }
    bool operator==(const RegValue&) const = default;
};

/** \brief File-backed stand-in for the system registry.
 *
 * Keys are addressed by their full path, root name first
 * ("HKEY_LOCAL_MACHINE\SOFTWARE\Prg"); key paths and value names compare
 * without case, as the original registry does. The empty value name is the
 * key's default value. The store lives in "registry.json" in the program's
 * home folder and is written atomically after every change. The five root
 * keys always exist; a fresh store also holds the usual top keys
 * (HKEY_LOCAL_MACHINE\SOFTWARE, HKEY_CURRENT_USER\Software and the serial
 * port list HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM).
 *
 * Every change first takes the file as it stands on disk and applies only
 * that change to it, so what a user edits in the file while the program
 * runs is kept (and read from then on). A file that does not read as a
 * store is kept as "registry.json.unreadable" before it is written anew
 * (while it cannot be kept so, it is not written over and changes stay in
 * memory); only a regular file is read.
 *
 * Thread-safe: every call takes the store's lock.
 */
class Registry
{
public:
    /** \brief The program's store, in the current home folder (re-read when `DORV_HOME` changes). */
    static Registry& instance();

    /** \brief A store backed by the given file (read at once when present). */
    explicit Registry(QString file);

    /** \brief True when the root name is one of the five registry roots (exact case). */
    static bool isRootName(const QString& root);

    bool keyExists(const QString& key) const;
    /** \brief Creates the key and its missing parents; false for an unknown root. */
    bool createKey(const QString& key);
    /** \brief Removes a key with its values and sub-keys. */
    void removeKey(const QString& key);

    std::optional<RegValue> value(const QString& key, const QString& name) const;
    /** \brief Stores a value in an existing key; false (nothing stored) when the key is missing. */
    bool setValue(const QString& key, const QString& name, const RegValue& value);
    void removeValue(const QString& key, const QString& name);
    /** \brief Names of the values of a key, in the order they were first stored. */
    QStringList valueNames(const QString& key) const;

    QString fileName() const { return mFile; }

private:
    struct Entry
    {
        QString name;
        RegValue value;
    };
    struct Key
    {
        QString path;
        QList<Entry> values;
    };

    enum class StoreState
    {
        Missing,
        Read,
        Unreadable
    };

    static QString norm(const QString& s) { return s.toCaseFolded(); }
    //! Adds the roots and top keys that `keys` lacks.
    static void seed(QMap<QString, Key>& keys);
    //! The file's keys with the seed; nothing when it is missing or does not read as a store.
    StoreState readStore(QMap<QString, Key>& keys) const;
    //! The keys of a store file's bytes with the seed; nothing when they do not read as a store.
    static StoreState parseStore(const QByteArray& bytes, QMap<QString, Key>& keys);
    //! Takes the file as it stands now before a change is applied and written.
    void refresh();
    friend int FuzzRegistryStore(const uint8_t* data, std::size_t size);
    void save() const;
    Key* findKey(const QString& key);
    const Key* findKey(const QString& key) const;

    QString mFile;
    QMap<QString, Key> mKeys; // normalised path -> key
    bool mHoldWrites = false; // the file does not read and could not be kept beside: it is not written over
    mutable std::recursive_mutex mMutex;
};

/** \brief A registry path string split into root, key path and value name. */
struct RegistryPath
{
    QString root;
    QString keyPath;   //!< may be empty (value directly under the root)
    QString valueName; //!< empty for the key's default value
    QString fullKey() const { return keyPath.isEmpty() ? root : root + QLatin1Char('\\') + keyPath; }
};

/** \brief Splits "ROOT\key\path\value"; nullopt without a separator or with an unknown root. */
std::optional<RegistryPath> splitRegistryPath(const QString& path, bool namedValue);

/** \brief Reads a key's default value when it is text of at most 259 characters, else the fallback. */
QString RegReadKeyDefault(const QString& path, const QString& fallback);
/** \brief Reads a named text value of at most 999 characters, else the fallback. */
QString RegReadString(const QString& path, const QString& fallback);
/** \brief Reads a named 32-bit number value, else the fallback. */
uint32_t RegReadDword(const QString& path, uint32_t fallback);
/** \brief Stores a text value in an existing key; a missing key or bad path does nothing. */
void RegWriteString(const QString& path, const QString& text);

/** \brief Reads arbitrary bytes as the store's file into a store without a file and reads, changes and
 *  encodes what it got; for fuzzing. Writes no file. Returns 0.
 */
int FuzzRegistryStore(const uint8_t* data, std::size_t size);

} // namespace platform
