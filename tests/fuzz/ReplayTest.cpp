// Replays every harness's seed corpus and regression inputs through the
// reader's fuzz entry point, with each input also cut short at a few points,
// so a fault a fuzzer once found stays fixed in every build of the tests.
#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace dorvfuzz {

namespace {

std::map<std::string, Entry>& harnesses()
{
    static std::map<std::string, Entry> all;
    return all;
}

QStringList inputsOf(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (!name.startsWith(QLatin1Char('.')))
            paths << dir.filePath(name);
    return paths;
}

std::vector<std::string> harnessNames()
{
    std::vector<std::string> names;
    for (const QString& name :
         QString::fromLatin1(DORV_FUZZ_HARNESSES).split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.push_back(name.toStdString());
    return names;
}

} // namespace

bool registerHarness(const char* name, Entry entry)
{
    harnesses()[name] = entry;
    return true;
}

namespace {

class FuzzReplayTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplayTest, TheCorpusAndEveryRegressionInputReadWithoutAFault)
{
    const std::string& name = GetParam();
    const QString folder = QString::fromStdString(name);
    ASSERT_EQ(harnesses().count(name), 1u) << "no harness file registers " << name;
    const Entry entry = harnesses()[name];
    const QString root = QStringLiteral(DORV_FUZZ_DIR);
    const QStringList corpus = inputsOf(root + QStringLiteral("/corpus/") + folder);
    ASSERT_FALSE(corpus.isEmpty()) << "a harness needs seed inputs in corpus/" << name;
    const QStringList inputs = corpus + inputsOf(root + QStringLiteral("/regression/") + folder);
    for (const QString& path : inputs) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const auto size = static_cast<std::size_t>(bytes.size());
        EXPECT_EQ(entry(data, size), 0);
        // Cut short anywhere a transfer or a full disk may cut it.
        for (std::size_t cut : {size / 2, size > 0 ? size - 1 : 0, std::size_t{1}}) {
            if (cut < size) {
                EXPECT_EQ(entry(data, cut), 0) << "cut at " << cut;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplayTest, ::testing::ValuesIn(harnessNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace

} // namespace dorvfuzz
