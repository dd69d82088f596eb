#include "platform/Registry.h"

#include "platform/DorvHome.h"
#include "platform/TextFiles.h"
#include "platform/NumberConversion.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>
#include <map>
#include <memory>

namespace platform {

namespace {

constexpr std::array<const char*, 5> kRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG",
                                               "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Text values are read into fixed buffers that hold the terminator too.
constexpr qsizetype kKeyDefaultBufferBytes = 520;
constexpr qsizetype kStringBufferBytes = 2000;

QString rootOf(const QString& key)
{
    const qsizetype sep = key.indexOf(QLatin1Char('\\'));
    return sep < 0 ? key : key.left(sep);
}

QString readText(const RegistryPath& p, qsizetype bufferBytes, const QString& fallback)
{
    const auto v = Registry::instance().value(p.fullKey(), p.valueName);
    if (!v || v->type != RegType::String)
        return fallback;
    QString text = v->text;
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    if ((v->text.size() + 1) * 2 > bufferBytes)
        return fallback;
    return text;
}

} // namespace

Registry& Registry::instance()
{
    // One store per home folder, kept for the whole run, so that a reference
    // handed out stays valid when a test switches the home folder.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<Registry>> stores;
    const QString file = homeFolder() + QStringLiteral("/registry.json");
    std::lock_guard lock(guard);
    auto& store = stores[file];
    if (!store)
        store = std::make_unique<Registry>(file);
    return *store;
}

Registry::Registry(QString file) : mFile(std::move(file))
{
    seed(mKeys);
    QMap<QString, Key> keys;
    if (readStore(keys) == StoreState::Read)
        mKeys = std::move(keys);
}

bool Registry::isRootName(const QString& root)
{
    for (const char* r : kRoots)
        if (root == QLatin1String(r))
            return true;
    return false;
}

void Registry::seed(QMap<QString, Key>& keys)
{
    for (const char* r : kRoots)
        if (!keys.contains(norm(QLatin1String(r))))
            keys.insert(norm(QLatin1String(r)), Key{QLatin1String(r), {}});
    for (const char* k :
         {"HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_CURRENT_USER\\Software", "HKEY_LOCAL_MACHINE\\HARDWARE",
          "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP", "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"})
        if (!keys.contains(norm(QLatin1String(k))))
            keys.insert(norm(QLatin1String(k)), Key{QLatin1String(k), {}});
}

Registry::StoreState Registry::readStore(QMap<QString, Key>& out) const
{
    out.clear();
    if (!QFileInfo::exists(mFile))
        return StoreState::Missing;
    QByteArray bytes;
    if (!readWholeFile(mFile, bytes, MaxSettingsFileBytes))
        return StoreState::Unreadable;
    return parseStore(bytes, out);
}

Registry::StoreState Registry::parseStore(const QByteArray& bytes, QMap<QString, Key>& out)
{
    out.clear();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return StoreState::Unreadable;
    // Without its list of keys it is no store (a hand edit gone wrong); read as empty, it would be written
    // over.
    const QJsonValue keysValue = doc.object().value(QStringLiteral("keys"));
    if (!keysValue.isArray())
        return StoreState::Unreadable;
    const QJsonArray keys = keysValue.toArray();
    for (const QJsonValue& kv : keys) {
        const QJsonObject ko = kv.toObject();
        const QString path = ko.value(QStringLiteral("path")).toString();
        if (!isRootName(rootOf(path)))
            continue;
        Key key{path, {}};
        for (const QJsonValue& vv : ko.value(QStringLiteral("values")).toArray()) {
            const QJsonObject vo = vv.toObject();
            Entry e;
            e.name = vo.value(QStringLiteral("name")).toString();
            if (vo.value(QStringLiteral("type")).toString() == QLatin1String("REG_DWORD"))
                e.value = RegValue::fromNumber(
                    clampToInteger<uint32_t>(vo.value(QStringLiteral("data")).toDouble()));
            else
                e.value = RegValue::fromText(vo.value(QStringLiteral("data")).toString());
            key.values.append(e);
        }
        out.insert(norm(path), key);
    }
    seed(out);
    return StoreState::Read;
}

void Registry::refresh()
{
    mHoldWrites = false;
    QMap<QString, Key> keys;
    switch (readStore(keys)) {
    case StoreState::Read:
        mKeys = std::move(keys);
        break;
    case StoreState::Unreadable: {
        // Half an edit, or no store at all: it is kept beside before the program writes its own.
        // Only a regular file is copied: reading a FIFO to copy it would wait for a writer for ever.
        if (!QFileInfo(mFile).isFile())
            break;
        const QString kept = mFile + QStringLiteral(".unreadable");
        QFile::remove(kept);
        // One too large to be a store is moved aside, not copied: a copy of gigabytes would fill the disk.
        if (QFileInfo(mFile).size() > MaxSettingsFileBytes) {
            mHoldWrites = !QFile::rename(mFile, kept);
            break;
        }
        // Not kept beside: it is the only copy of what it holds, so it is not written over either.
        mHoldWrites = !QFile::copy(mFile, kept);
        break;
    }
    case StoreState::Missing:
        break;
    }
}

void Registry::save() const
{
    QJsonArray keys;
    for (const Key& k : mKeys) {
        QJsonArray values;
        for (const Entry& e : k.values) {
            QJsonObject vo;
            vo.insert(QStringLiteral("name"), e.name);
            if (e.value.type == RegType::Dword) {
                vo.insert(QStringLiteral("type"), QStringLiteral("REG_DWORD"));
                vo.insert(QStringLiteral("data"), static_cast<double>(e.value.number));
            } else {
                vo.insert(QStringLiteral("type"), QStringLiteral("REG_SZ"));
                vo.insert(QStringLiteral("data"), e.value.text);
            }
            values.append(vo);
        }
        QJsonObject ko;
        ko.insert(QStringLiteral("path"), k.path);
        ko.insert(QStringLiteral("values"), values);
        keys.append(ko);
    }
    QJsonObject root;
    root.insert(QStringLiteral("keys"), keys);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // A store without a file (fuzzing) only encodes; one held back keeps the change in memory.
    if (mFile.isEmpty() || mHoldWrites)
        return;
    if (const QFileInfo target(mFile); target.exists() && !target.isFile())
        return; // a FIFO, folder or device in the store's place is left alone; the change stays in memory
    QSaveFile f(mFile);
    // Unbuffered: a full disk fails the write, never the unchecked flush of the commit (which would put a
    // short file in place of the store).
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    if (f.write(json) != json.size()) {
        f.cancelWriting(); // the store on disk stays as it was
        return;
    }
    f.commit();
}

Registry::Key* Registry::findKey(const QString& key)
{
    auto it = mKeys.find(norm(key));
    return it == mKeys.end() ? nullptr : &it.value();
}

const Registry::Key* Registry::findKey(const QString& key) const
{
    auto it = mKeys.constFind(norm(key));
    return it == mKeys.cend() ? nullptr : &it.value();
}

bool Registry::keyExists(const QString& key) const
{
    std::lock_guard lock(mMutex);
    return findKey(key) != nullptr;
}

bool Registry::createKey(const QString& key)
{
    std::lock_guard lock(mMutex);
    refresh();
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || !isRootName(parts.first()))
        return false;
    QString path = parts.first();
    bool changed = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        path += QLatin1Char('\\') + parts[i];
        if (!findKey(path)) {
            mKeys.insert(norm(path), Key{path, {}});
            changed = true;
        }
    }
    if (changed)
        save();
    return true;
}

void Registry::removeKey(const QString& key)
{
    std::lock_guard lock(mMutex);
    refresh();
    const QString prefix = norm(key) + QLatin1Char('\\');
    bool changed = mKeys.remove(norm(key)) > 0;
    for (auto it = mKeys.begin(); it != mKeys.end();) {
        if (it.key().startsWith(prefix)) {
            it = mKeys.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    seed(mKeys); // roots and top keys never go away
    if (changed)
        save();
}

std::optional<RegValue> Registry::value(const QString& key, const QString& name) const
{
    std::lock_guard lock(mMutex);
    const Key* k = findKey(key);
    if (!k)
        return std::nullopt;
    for (const Entry& e : k->values)
        if (norm(e.name) == norm(name))
            return e.value;
    return std::nullopt;
}

bool Registry::setValue(const QString& key, const QString& name, const RegValue& value)
{
    std::lock_guard lock(mMutex);
    refresh();
    Key* k = findKey(key);
    if (!k)
        return false;
    for (Entry& e : k->values) {
        if (norm(e.name) == norm(name)) {
            e.value = value;
            save();
            return true;
        }
    }
    k->values.append(Entry{name, value});
    save();
    return true;
}

void Registry::removeValue(const QString& key, const QString& name)
{
    std::lock_guard lock(mMutex);
    refresh();
    Key* k = findKey(key);
    if (!k)
        return;
    const auto removed = k->values.removeIf([&](const Entry& e) { return norm(e.name) == norm(name); });
    if (removed > 0)
        save();
}

QStringList Registry::valueNames(const QString& key) const
{
    std::lock_guard lock(mMutex);
    QStringList names;
    if (const Key* k = findKey(key))
        for (const Entry& e : k->values)
            names.append(e.name);
    return names;
}

std::optional<RegistryPath> splitRegistryPath(const QString& path, bool namedValue)
{
    const qsizetype first = path.indexOf(QLatin1Char('\\'));
    if (first < 0)
        return std::nullopt;
    RegistryPath p;
    p.root = path.left(first);
    if (!Registry::isRootName(p.root))
        return std::nullopt;
    const QString rest = path.mid(first + 1);
    if (!namedValue) {
        p.keyPath = rest;
        return p;
    }
    const qsizetype last = rest.lastIndexOf(QLatin1Char('\\'));
    if (last < 0) {
        p.valueName = rest;
    } else {
        p.keyPath = rest.left(last);
        p.valueName = rest.mid(last + 1);
    }
    return p;
}

QString RegReadKeyDefault(const QString& path, const QString& fallback)
{
    const auto p = splitRegistryPath(path, false);
    return p ? readText(*p, kKeyDefaultBufferBytes, fallback) : fallback;
}

QString RegReadString(const QString& path, const QString& fallback)
{
    const auto p = splitRegistryPath(path, true);
    return p ? readText(*p, kStringBufferBytes, fallback) : fallback;
}

uint32_t RegReadDword(const QString& path, uint32_t fallback)
{
    const auto p = splitRegistryPath(path, true);
    if (!p)
        return fallback;
    const auto v = Registry::instance().value(p->fullKey(), p->valueName);
    return v && v->type == RegType::Dword ? v->number : fallback;
}

void RegWriteString(const QString& path, const QString& text)
{
    const auto p = splitRegistryPath(path, true);
    if (!p)
        return;
    Registry::instance().setValue(p->fullKey(), p->valueName, RegValue::fromText(text));
}

int FuzzRegistryStore(const uint8_t* data, std::size_t size)
{
    Registry store{QString()}; // no file: nothing is read from disk, and saving writes nothing
    QMap<QString, Registry::Key> keys;
    if (Registry::parseStore(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                             keys) == Registry::StoreState::Read) {
        std::lock_guard lock(store.mMutex);
        store.mKeys = std::move(keys);
    }
    QStringList paths;
    {
        std::lock_guard lock(store.mMutex);
        for (const Registry::Key& k : store.mKeys)
            paths.append(k.path);
    }
    volatile qsizetype sink = 0;
    for (const QString& path : paths) {
        for (const QString& name : store.valueNames(path))
            if (const auto v = store.value(path, name))
                sink = sink + v->text.size() + static_cast<qsizetype>(v->number);
        if (const auto p = splitRegistryPath(path + QStringLiteral("\\x"), true))
            sink = sink + p->fullKey().size();
    }
    // A change encodes the whole store, as every change of the program does.
    store.setValue(paths.value(paths.size() / 2), QStringLiteral("Wert"), RegValue::fromNumber(1));
    return 0;
}

} // namespace platform
