#include "app/ExpertMode.h"

#include "core/SharedRuntimeState.h"
#include "platform/Registry.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace ExpertPassword {

namespace {

constexpr int kIterations = 10000;
constexpr int kKeyLength = 32;
constexpr int kSaltLength = 16;
constexpr int kMaxIterations = 10000000;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// The installation's default password, held only as its salted hash.
const QString kDefaultHash =
    QStringLiteral("pbkdf2-sha256$10000$5d1c3f0a9e6b42d7a18c0f6e3b9d2c71$"
                   "9b783f71ce88905b3d1e601560306d9bcec676cafd73a91574938641e8da9112");

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString& text, ParsedHash& out)
{
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromHex(parts[2].toLatin1());
    const auto key = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || key.size() != kKeyLength)
        return false;
    out = {iterations, salt, key};
    return true;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

QString keyOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('\\')));
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

QString HashText(const QString& password, const QByteArray& salt, int iterations)
{
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(iterations), QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(derive(password, salt, iterations).toHex()));
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString StoredHash()
{
    const QString path = QString::fromLatin1(SettingPath);
    const auto v = platform::Registry::instance().value(keyOf(path), nameOf(path));
    if (!v)
        return kDefaultHash;
    return v->type == platform::RegType::String ? v->text : QString();
}

bool Verify(const QString& typed)
{
    ParsedHash h;
    if (!parse(StoredHash(), h))
        return false;
    return ConstantTimeEquals(derive(typed, h.salt, h.iterations), h.key);
}

bool Set(const QString& password)
{
    QByteArray salt(kSaltLength, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QString path = QString::fromLatin1(SettingPath);
    auto& reg = platform::Registry::instance();
    if (!reg.createKey(keyOf(path)))
        return false;
    return reg.setValue(keyOf(path), nameOf(path),
                        platform::RegValue::fromText(HashText(password, salt, kIterations)));
}

void ResetToDefault()
{
    const QString path = QString::fromLatin1(SettingPath);
    platform::Registry::instance().removeValue(keyOf(path), nameOf(path));
}

} // namespace ExpertPassword

int ToggleExpertMode(const std::function<bool()>& askPassword)
{
    SharedRuntimeState& rt = sharedRuntime();
    if (rt.ExpertMode.load() != 0)
        rt.ExpertMode = 0;
    else if (askPassword && askPassword())
        rt.ExpertMode = 1;
    if (rt.ExpertMode.load() == 0)
        rt.TestMode = 0;
    return rt.ExpertMode.load();
}
