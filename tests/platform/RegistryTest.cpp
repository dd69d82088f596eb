/*
 * Drives the registry store through three entrances that share one instance: the RegRead and
 * RegWrite functions, which take key and value name joined in one path, the Registry object, which
 * takes them apart, and Profile, whose entries land under a fixed HKEY_CURRENT_USER key. What
 * reached the disk is checked by building a second Registry on the same file name, since the
 * running instance could answer from memory. Later tests put another file, a FIFO or an oversized
 * file in the store's place and check what the next change does: take the edits over, keep the old
 * file beside with the suffix .unreadable, or leave it alone.
 */
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/TextFiles.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using namespace platform;

class RegistryTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so the temporary home stands
    // before Registry::instance() is called for the test. Keep it first.
    TempHome home;
    Registry& reg = Registry::instance();
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg");
    // RegWriteString does not create a missing key, so the key has to exist before a test body
    // writes below it. A failed ASSERT here keeps the body from running.
    void SetUp() override { ASSERT_TRUE(reg.createKey(key)); }
};

TEST_F(RegistryTest, PathsWithBadRootsOrNoSeparatorGiveTheFallback)
{
    // The value is really there, so a fallback in the cases below comes from the refused path and
    // not from a missing value.
    RegWriteString(key + QStringLiteral("\\Name"), QStringLiteral("value"));
    ASSERT_EQ(RegReadString(key + QStringLiteral("\\Name"), QStringLiteral("fb")), QStringLiteral("value"));

    const struct
    {
        const char* legend;
        QString path;
    } cases[] = {
        {"abbreviated root", QStringLiteral("HKLM\\SOFTWARE\\Prg\\Name")},
        {"lower-case root", QStringLiteral("hkey_local_machine\\SOFTWARE\\Prg\\Name")},
        {"no separator", QStringLiteral("HKEY_LOCAL_MACHINE")},
        {"empty", QString()},
    };
    // The same path goes to the three readers, because each of them has to refuse it by returning
    // its own fallback.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(RegReadString(c.path, QStringLiteral("fb")), QStringLiteral("fb"));
        EXPECT_EQ(RegReadDword(c.path, 7u), 7u);
        EXPECT_EQ(RegReadKeyDefault(c.path, QStringLiteral("fb")), QStringLiteral("fb"));
    }
}

TEST_F(RegistryTest, KeyPathsAndValueNamesCompareWithoutCase)
{
    // Only the part below the root changes its case here. The root itself stays in capitals, as a
    // lower-case root is refused.
    RegWriteString(key + QStringLiteral("\\Name"), QStringLiteral("v"));
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\PRG\\name"), {}),
              QStringLiteral("v"));
}

TEST_F(RegistryTest, ValueDirectlyUnderTheRoot)
{
    // With a single separator the root itself is the key and "Direct" the value name. No createKey
    // is needed for it, unlike for a key further down.
    RegWriteString(QStringLiteral("HKEY_CURRENT_USER\\Direct"), QStringLiteral("x"));
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_CURRENT_USER\\Direct"), {}), QStringLiteral("x"));
    EXPECT_TRUE(reg.value(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Direct")).has_value());
}

TEST_F(RegistryTest, TypeMismatchGivesTheFallback)
{
    // Neither reader converts: the text "5" read as a number gives the fallback 1, not 5, and the
    // number 5 read as text gives "fb", not "5".
    reg.setValue(key, QStringLiteral("Number"), RegValue::fromNumber(5));
    reg.setValue(key, QStringLiteral("Text"), RegValue::fromText(QStringLiteral("5")));
    EXPECT_EQ(RegReadDword(key + QStringLiteral("\\Number"), 1u), 5u);
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Number"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(RegReadDword(key + QStringLiteral("\\Text"), 1u), 1u);
}

TEST_F(RegistryTest, BufferLimitsOfTheTextReaders)
{
    // The lengths sit on both sides of two limits: the reader of a key's default takes 259
    // characters and refuses 260, the reader of a named value takes 999 and refuses 1000.
    const QString len259(259, QLatin1Char('a'));
    const QString len260(260, QLatin1Char('b'));
    const QString len999(999, QLatin1Char('c'));
    const QString len1000(1000, QLatin1Char('d'));

    // A value stored under a null name is the key's default value, the one RegReadKeyDefault
    // returns.
    reg.setValue(key, QString(), RegValue::fromText(len259));
    EXPECT_EQ(RegReadKeyDefault(key, QStringLiteral("fb")), len259);
    reg.setValue(key, QString(), RegValue::fromText(len260));
    EXPECT_EQ(RegReadKeyDefault(key, QStringLiteral("fb")), QStringLiteral("fb"));

    // The 260 characters just refused as a key default are fine for a named value. Past its own
    // limit the reader gives the fallback, never the text cut to size.
    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len260));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), len260);
    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len999));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), len999);
    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len1000));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST_F(RegistryTest, TextEndsAtItsFirstNul)
{
    // The stored text has five characters, a, b, NUL, c and d, and the reader returns the first
    // two. The NUL is spliced in as a QChar so that it is part of the string and does not end it.
    reg.setValue(key, QStringLiteral("Nul"),
                 RegValue::fromText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Nul"), {}), QStringLiteral("ab"));
}

TEST_F(RegistryTest, WritingToAMissingKeyCreatesNothing)
{
    // The last part of the path is the value name, so the key that must not come into being is the
    // one ending in "Missing".
    const QString missing = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\\Rewrite");
    RegWriteString(missing, QStringLiteral("1"));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing")));
    EXPECT_EQ(RegReadString(missing, QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST_F(RegistryTest, ValuesSurviveInTheStoreFile)
{
    // The sharp s shows whether the encoding survives the file, and 0xFFFFFFFF, the largest 32-bit
    // number, whether a number comes back without turning into -1.
    RegWriteString(key + QStringLiteral("\\Kept"), QStringLiteral("Straße"));
    reg.setValue(key, QStringLiteral("Count"), RegValue::fromNumber(0xFFFFFFFFu));

    Registry again(reg.fileName());
    EXPECT_EQ(again.value(key, QStringLiteral("Kept")), RegValue::fromText(QStringLiteral("Straße")));
    EXPECT_EQ(again.value(key, QStringLiteral("Count")), RegValue::fromNumber(0xFFFFFFFFu));
}

TEST_F(RegistryTest, AChangeTheDiskCannotTakeLeavesTheStoreFileAsItWas)
{
    reg.setValue(key, QStringLiteral("Kept"), RegValue::fromText(QStringLiteral("vorher")));
    QFile f(reg.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed so that the same QFile can be opened again below. That second open looks the name up
    // anew and so sees the file even if it was replaced.
    f.close();
    {
        // Half the present size is too little for the new text, which differs from the old one
        // only by a slightly longer value. The write therefore has to fail midway.
        FileSizeLimit full(static_cast<rlim_t>(before.size() / 2));
        reg.setValue(key, QStringLiteral("Kept"), RegValue::fromText(QStringLiteral("nachher")));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the bytes rules out a file cut short as well as a new one. The second Registry
    // then shows that the old value can still be read from it.
    EXPECT_EQ(f.readAll(), before);
    Registry again(reg.fileName());
    EXPECT_EQ(again.value(key, QStringLiteral("Kept")), RegValue::fromText(QStringLiteral("vorher")));
}

TEST_F(RegistryTest, ProfileEntriesLiveUnderTheProgramsKey)
{
    EXPECT_EQ(
        Profile::getString(QStringLiteral("Settings"), QStringLiteral("Project"), QStringLiteral("none")),
        QStringLiteral("none"));
    ASSERT_TRUE(
        Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Project"), QStringLiteral("/p/")));
    // A negative number has to come back with its sign, although the registry's own numbers are
    // unsigned.
    ASSERT_TRUE(Profile::writeInt(QStringLiteral("Settings"), QStringLiteral("Zahl"), -3));
    EXPECT_EQ(Profile::getString(QStringLiteral("Settings"), QStringLiteral("Project")),
              QStringLiteral("/p/"));
    EXPECT_EQ(Profile::getInt(QStringLiteral("Settings"), QStringLiteral("Zahl"), 0), -3);
    // The entry exists but holds "/p/", which is no number, so the result is the fallback 9 and
    // not 0.
    EXPECT_EQ(Profile::getInt(QStringLiteral("Settings"), QStringLiteral("Project"), 9), 9);
    // The full path shows where Profile puts an entry: the section "Settings" becomes a key below
    // the program's key, and "Project" the value name in it.
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Local Dorv Applications\\DORV XQV "
                                           "Software\\Settings\\Project"),
                            {}),
              QStringLiteral("/p/"));
}

namespace {

// A file that cannot be opened gives an empty array, so a comparison with the expected text fails
// instead of the helper.
QByteArray readStoreFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands for an edit made outside the program: it goes past the running Registry, straight to the
// file. Truncating first leaves no tail of a longer old text, and a short write counts as failure.
bool writeStoreFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

TEST_F(RegistryTest, EditsMadeInTheFileWhileRunningSurviveTheProgramsNextWrite)
{
    // Two values are needed: the program later changes one, the file edit the other, and both
    // changes have to be found afterwards.
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("program"));
    RegWriteString(key + QStringLiteral("\\Theirs"), QStringLiteral("before"));

    // The user edits the file: changes one value and adds a key with a value.
    QByteArray text = readStoreFile(reg.fileName());
    // The quotes belong to the search text, so only a whole JSON string is replaced and not a part
    // of a longer one.
    text.replace("\"before\"", "\"edited by hand\"");
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    QJsonObject root = doc.object();
    QJsonArray keys = root.value(QStringLiteral("keys")).toArray();
    // toArray() gave a copy, so the appended key reaches the document only through the insert
    // below.
    keys.append(QJsonObject{
        {QStringLiteral("path"), QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM")},
        {QStringLiteral("values"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("/tmp/dorv")},
                                {QStringLiteral("type"), QStringLiteral("REG_SZ")},
                                {QStringLiteral("data"), QStringLiteral("COM7")}}}}});
    root.insert(QStringLiteral("keys"), keys);
    ASSERT_TRUE(writeStoreFile(reg.fileName(), QJsonDocument(root).toJson()));

    // This write has to take in the file's present content first. Writing out only what was in
    // memory would put "before" back and drop the added key.
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("program again"));

    Registry fromDisk(reg.fileName());
    EXPECT_EQ(fromDisk.value(key, QStringLiteral("Mine"))->text, QStringLiteral("program again"));
    ASSERT_TRUE(fromDisk.value(key, QStringLiteral("Theirs")).has_value());
    EXPECT_EQ(fromDisk.value(key, QStringLiteral("Theirs"))->text, QStringLiteral("edited by hand"));
    // The value name contains slashes. Only the backslash separates keys, and here name and key
    // are passed apart anyway.
    const auto port = fromDisk.value(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"),
                                     QStringLiteral("/tmp/dorv"));
    ASSERT_TRUE(port.has_value());
    EXPECT_EQ(port->text, QStringLiteral("COM7"));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Theirs"), QString()), QStringLiteral("edited by hand"))
        << "the running program reads the edit from then on";
}

TEST_F(RegistryTest, AStoreThatDoesNotReadIsKeptBesideBeforeItIsWrittenAnew)
{
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("program"));
    // The text breaks off after a colon, so it cannot be parsed as JSON, like a file saved in the
    // middle of an edit.
    const QByteArray halfEdit = "{ \"keys\": [ { \"path\": ";
    ASSERT_TRUE(writeStoreFile(reg.fileName(), halfEdit));
    // No createKey comes before this write, so the running instance must still know the key
    // although the file no longer names it.
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("again"));
    EXPECT_EQ(readStoreFile(reg.fileName() + QStringLiteral(".unreadable")), halfEdit);
    EXPECT_EQ(Registry(reg.fileName()).value(key, QStringLiteral("Mine"))->text, QStringLiteral("again"));
}

TEST_F(RegistryTest, AStoreThatDoesNotReadAndCannotBeKeptBesideIsNotWrittenOver)
{
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("program"));
    const QByteArray halfEdit = "{ \"keys\": [ { \"path\": ";
    ASSERT_TRUE(writeStoreFile(reg.fileName(), halfEdit));
    // A folder in the way of the copy beside stands for any copy that fails (no rights, no room).
    ASSERT_TRUE(QDir().mkpath(reg.fileName() + QStringLiteral(".unreadable/x")));
    // The folder of that name holds another one, so it cannot simply be replaced by a file. With
    // no copy made, the write must stop before it touches the store.
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("again"));
    EXPECT_EQ(readStoreFile(reg.fileName()), halfEdit) << "the only copy of the store is not replaced";
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Mine"), QString()), QStringLiteral("again"))
        << "the change holds while the program runs";

    // Once the way is clear, the next change keeps the store beside and writes anew.
    ASSERT_TRUE(QDir(reg.fileName() + QStringLiteral(".unreadable")).removeRecursively());
    // The running instance tries again at the next change, without a restart: the half edit goes
    // beside and the store holds "third".
    RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("third"));
    EXPECT_EQ(readStoreFile(reg.fileName() + QStringLiteral(".unreadable")), halfEdit);
    EXPECT_EQ(Registry(reg.fileName()).value(key, QStringLiteral("Mine"))->text, QStringLiteral("third"));
}

TEST_F(RegistryTest, NumbersOutsideTheirRangeAreClampedWhenTheStoreIsRead)
{
    // The bounds are 0 and 0xFFFFFFFF. 4294967296 is one more than the upper bound and becomes
    // 4294967295, -5 becomes 0, and 12.7 loses its fraction and gives 12, not 13.
    const struct
    {
        const char* data;
        uint32_t expected;
    } rows[] = {{"1e30", 0xFFFFFFFFu}, {"-5", 0u}, {"4294967296", 0xFFFFFFFFu}, {"12.7", 12u}, {"7", 7u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.data);
        // The number is pasted in as text so that the parser meets exactly this spelling. Four
        // backslashes in the source are two in the file, which JSON reads as one.
        const QByteArray text =
            QByteArray("{\"keys\":[{\"path\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Prg\",\"values\":"
                       "[{\"name\":\"N\",\"type\":\"REG_DWORD\",\"data\":") +
            row.data + "}]}]}";
        ASSERT_TRUE(writeStoreFile(reg.fileName(), text));
        const auto v = Registry(reg.fileName()).value(key, QStringLiteral("N"));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->number, row.expected);
    }
}

TEST_F(RegistryTest, AStoreNamedLikeTheFileButNoRegularFileIsNotRead)
{
    const QString path = home.file(QStringLiteral("fifo-registry.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    Registry fifo(path); // would wait for a writer if it were opened as a file
    // Nothing created this key in the new instance, so a store that reads no file starts out with
    // it. Reaching this line at all shows that the constructor did not block.
    EXPECT_TRUE(fifo.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE")));
}

TEST_F(RegistryTest, AChangeLeavesAFifoInTheStoresPlaceAloneAndDoesNotWaitForIt)
{
    const QString path = home.file(QStringLiteral("fifo-store.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    Registry fifo(path);
    // Keeping a copy of an unreadable store must not open the FIFO: without a writer that waits for ever.
    EXPECT_TRUE(fifo.createKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg")));
    // Both changes report success and hold in memory, although the FIFO cannot take the store.
    EXPECT_TRUE(fifo.setValue(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg"), QStringLiteral("Name"),
                              RegValue::fromText(QStringLiteral("v"))));
    EXPECT_EQ(fifo.value(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg"), QStringLiteral("Name")),
              RegValue::fromText(QStringLiteral("v")));
    // The word struct is needed because stat is also the name of a function.
    struct stat st
    {
    };
    // The file type is asked for because a store written elsewhere and renamed over the path would
    // have replaced the FIFO with a regular file.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, AStoreTooLargeToBeOneIsNotReadAndIsMovedAsideWhole)
{
    // This is a valid store, and blanks after it keep it valid. In the first case only its size
    // can be the reason for not reading it.
    const QByteArray store = "{\"keys\":[{\"path\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Prg\",\"values\":"
                             "[{\"name\":\"Big\",\"type\":\"REG_SZ\",\"data\":\"from the file\"}]}]}";
    struct Case
    {
        const char* name;
        qint64 size; // the store's text padded (with blanks, or a hole of zeros when huge) to this length
    };
    // The first size is the smallest one refused. The second is 64 GiB, and the shift has to be
    // done in qint64 because it would overflow an int.
    const Case cases[] = {{"just past the bound", MaxSettingsFileBytes + 1}, {"gigabytes", qint64{64} << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("big-registry.json"));
        // The path is used again in each round, so the copy of the round before has to go or it
        // could be taken for this one's.
        QFile::remove(path + QStringLiteral(".unreadable"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(store), store.size());
            // Only the small case is really filled with blanks. The huge one goes straight to
            // resize, which lengthens the file without writing gigabytes.
            if (c.size <= MaxSettingsFileBytes + 1) {
                ASSERT_EQ(f.write(QByteArray(c.size - store.size(), ' ')), c.size - store.size());
            }
            ASSERT_TRUE(f.resize(c.size));
        }
        Registry big(path);
        EXPECT_FALSE(big.value(key, QStringLiteral("Big")).has_value());
        // The key named in the file was not read, so it has to be created before a value can be
        // set.
        ASSERT_TRUE(big.createKey(key));
        ASSERT_TRUE(big.setValue(key, QStringLiteral("Name"), RegValue::fromText(QStringLiteral("v"))));
        EXPECT_EQ(QFileInfo(path + QStringLiteral(".unreadable")).size(), c.size) << "kept whole beside";
        // The new store holds only a few keys. A size near the old one would mean that the padding
        // had been carried over.
        EXPECT_LT(QFileInfo(path).size(), 4096);
        EXPECT_EQ(Registry(path).value(key, QStringLiteral("Name")), RegValue::fromText(QStringLiteral("v")));
    }
}

TEST_F(RegistryTest, AStoreFileWithoutAListOfKeysIsKeptBesideBeforeItIsWrittenAnew)
{
    // Each text is valid JSON but has no array under "keys". The misspelt case shows that this
    // name is compared with case, unlike registry paths.
    const struct
    {
        const char* legend;
        QByteArray text;
    } cases[] = {
        {"keys as one object", R"({"keys": {"path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg", "values": []}})"},
        {"keys misspelt", R"({"Keys": [{"path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg", "values": []}]})"},
        {"keys a number", R"({"keys": 5})"},
        {"an empty object", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Without this the copy of the round before could satisfy the check, or stand in the way
        // of the new one.
        QFile::remove(reg.fileName() + QStringLiteral(".unreadable"));
        ASSERT_TRUE(writeStoreFile(reg.fileName(), c.text));
        RegWriteString(key + QStringLiteral("\\Mine"), QStringLiteral("again"));
        EXPECT_EQ(readStoreFile(reg.fileName() + QStringLiteral(".unreadable")), c.text);
    }
    // An empty list is a store without keys of its own: it is read, not kept beside.
    QFile::remove(reg.fileName() + QStringLiteral(".unreadable"));
    // This differs from the refused "{}" only by the empty array, so the presence of the list
    // decides, not whether it has entries.
    ASSERT_TRUE(writeStoreFile(reg.fileName(), R"({"keys": []})"));
    EXPECT_TRUE(reg.createKey(key));
    EXPECT_FALSE(QFileInfo::exists(reg.fileName() + QStringLiteral(".unreadable")));
}
