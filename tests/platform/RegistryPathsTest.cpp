// Removing keys, requests the store refuses, and store files edited by hand with keys of no known root.
#include "platform/Registry.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace platform;

namespace {

// Gives the same empty result for a missing file and an empty one, so a test that relies on
// content has to check for it first.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file could be opened and took all the bytes. It replaces the whole content and
// closes the file on return, so a store can read it straight afterwards.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

const QString kPrg = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg");

} // namespace

// Removal goes by whole path parts and without regard to case. The result is checked in the
// running store and in one read anew from the file, since the two could differ.
TEST(RegistryPathsTest, RemovingAKeyTakesItsValuesAndSubKeysButNoNeighbourAndNoTopKey)
{
    TempHome home;
    Registry& reg = Registry::instance();
    const QString deep = kPrg + QStringLiteral("\\Sub\\Deep");
    const QString neighbour = kPrg + QStringLiteral("2"); // begins alike, is no sub-key
    // Creating the deep key also has to stand for the "Sub" between, which the removal must take
    // along.
    ASSERT_TRUE(reg.createKey(deep));
    ASSERT_TRUE(reg.createKey(neighbour));
    ASSERT_TRUE(reg.setValue(kPrg, QStringLiteral("A"), RegValue::fromText(QStringLiteral("a"))));
    ASSERT_TRUE(reg.setValue(deep, QStringLiteral("D"), RegValue::fromNumber(4)));
    ASSERT_TRUE(reg.setValue(neighbour, QStringLiteral("N"), RegValue::fromText(QStringLiteral("n"))));
    // A key the user adds by hand while the program runs survives a removal elsewhere.
    QByteArray text = readBytes(reg.fileName());
    // The new entry goes in front of the existing ones and so ends with a comma. The check for
    // "Hand" makes sure that the text to be replaced was found; without it the test would go on
    // with an unchanged file.
    ASSERT_TRUE(text.replace("\"keys\": [", "\"keys\": [{\"path\": \"HKEY_CURRENT_USER\\\\Software\\\\Hand\","
                                            "\"values\": []},")
                    .contains("Hand"));
    ASSERT_TRUE(writeBytes(reg.fileName(), text));

    reg.removeKey(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\PRG")); // without case, as every path
    // The key added by hand is expected in both stores, so the removal has to take in the changed
    // file before it writes its own state.
    const auto removed = [&](const Registry& store) {
        EXPECT_FALSE(store.keyExists(kPrg));
        EXPECT_FALSE(store.keyExists(kPrg + QStringLiteral("\\Sub")));
        EXPECT_FALSE(store.keyExists(deep));
        EXPECT_FALSE(store.value(kPrg, QStringLiteral("A")).has_value());
        EXPECT_EQ(store.value(neighbour, QStringLiteral("N")), RegValue::fromText(QStringLiteral("n")));
        EXPECT_TRUE(store.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Hand")));
    };
    {
        SCOPED_TRACE("running");
        removed(reg);
    }
    {
        SCOPED_TRACE("from the file");
        // A second store on the same file knows nothing of the first one's memory, so it shows
        // what was really written.
        removed(Registry(reg.fileName()));
    }

    // Removing a whole root empties it, but the roots and the usual top keys stay.
    reg.removeKey(QStringLiteral("HKEY_LOCAL_MACHINE"));
    EXPECT_FALSE(reg.keyExists(neighbour));
    for (const char* kept :
         {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE\\SOFTWARE",
          "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "HKEY_CURRENT_USER\\Software"})
        EXPECT_TRUE(Registry(reg.fileName()).keyExists(QLatin1String(kept))) << kept;

    // Removing what is not there writes nothing.
    const QByteArray before = readBytes(reg.fileName());
    reg.removeKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nie"));
    EXPECT_EQ(readBytes(reg.fileName()), before);
}

TEST(RegistryPathsTest, RequestsWithAnUnknownRootOrAMissingKeyLeaveTheStoreAsItWas)
{
    TempHome home;
    Registry& reg = Registry::instance();
    ASSERT_TRUE(reg.createKey(kPrg));
    // The last part of the path is the name of the value, the rest is its key.
    RegWriteString(kPrg + QStringLiteral("\\Wert"), QStringLiteral("bleibt"));
    const QByteArray before = readBytes(reg.fileName());
    ASSERT_FALSE(before.isEmpty());

    // Roots are accepted by their full names; the short form HKLM is unknown and not translated.
    EXPECT_FALSE(reg.createKey(QStringLiteral("HKLM\\SOFTWARE\\Prg\\Neu")));
    EXPECT_FALSE(reg.createKey(QStringLiteral("Software\\Prg")));
    EXPECT_FALSE(reg.createKey(QString()));
    // The last of these differs from the existing value just in the case of its root. Unlike the
    // parts after it, the root is matched exactly here, so "bleibt" must stay.
    for (const char* path : {"HKLM\\SOFTWARE\\Prg\\Wert", "Wert", "hkey_local_machine\\SOFTWARE\\Prg\\Wert"})
        RegWriteString(QLatin1String(path), QStringLiteral("anders"));
    // First a missing key, then a missing value in a key that exists; neither may create or
    // rewrite anything.
    reg.removeValue(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Fehlt"), QStringLiteral("Wert"));
    reg.removeValue(kPrg, QStringLiteral("Fehlt"));

    EXPECT_EQ(readBytes(reg.fileName()), before);
    // The fallback is an empty text, so "bleibt" can only have come from the store.
    EXPECT_EQ(RegReadString(kPrg + QStringLiteral("\\Wert"), QString()), QStringLiteral("bleibt"));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("HKLM\\SOFTWARE\\Prg\\Neu")));

    // A store whose folder is gone keeps its changes in memory and writes nowhere else.
    const QString gone = home.file(QStringLiteral("weg/registry.json"));
    // The folder "weg" is not created. Creating keys and setting values still report success,
    // which therefore says nothing about whether the file was written.
    Registry lost(gone);
    ASSERT_TRUE(lost.createKey(kPrg));
    ASSERT_TRUE(lost.setValue(kPrg, QStringLiteral("W"), RegValue::fromNumber(3)));
    EXPECT_EQ(lost.value(kPrg, QStringLiteral("W")), RegValue::fromNumber(3));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("weg"))));
}

// An entry that cannot be used must not end the reading: the two bad ones stand before the good
// one, whose value 9 still has to arrive.
TEST(RegistryPathsTest, KeysOfNoKnownRootInAnEditedStoreAreSkippedAndTheRestIsRead)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("registry.json"));
    ASSERT_TRUE(writeBytes(file, R"({"keys": [
        {"path": "HKLM\\SOFTWARE\\Prg", "values": [{"name": "X", "type": "REG_SZ", "data": "kurz"}]},
        {"path": "", "values": [{"name": "Y", "type": "REG_SZ", "data": "leer"}]},
        {"path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg",
         "values": [{"name": "Z", "type": "REG_DWORD", "data": 9}]}]})"));
    Registry reg(file);
    EXPECT_FALSE(reg.keyExists(QStringLiteral("HKLM\\SOFTWARE\\Prg")));
    EXPECT_FALSE(reg.keyExists(QString()));
    EXPECT_EQ(reg.value(kPrg, QStringLiteral("Z")), RegValue::fromNumber(9));
    // The good entry has the same key under its full root name, so this shows that the values of
    // the HKLM entry are dropped and not merged into it.
    EXPECT_FALSE(reg.value(kPrg, QStringLiteral("X")).has_value());
    EXPECT_TRUE(reg.keyExists(QStringLiteral("HKEY_CURRENT_USER\\Software"))) << "the top keys are added";
}
