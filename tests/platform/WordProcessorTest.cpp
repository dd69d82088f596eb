// The word processor's conversion of a document to PDF, with stand-in programs (small shell scripts) for
// the outcomes LibreOffice itself cannot be made to show: a program that hangs, one that writes no PDF,
// one that is missing; and with LibreOffice itself when it is installed.
#include "platform/WordProcessor.h"

#include "support/ProcessEnded.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class WordProcessorTest : public ::testing::Test
{
protected:
    TempHome home;

    //! An executable script standing in for the word processor.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = home.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QString document(const QByteArray& content = "{\\rtf1 Deckblatt}")
    {
        const QString path = home.file(QStringLiteral("frontcover.doc"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
};

TEST_F(WordProcessorTest, AMissingProgramIsNotAvailableAndConvertsNothing)
{
    platform::WordProcessor missing(home.file(QStringLiteral("no-such-program")));
    EXPECT_FALSE(missing.available());
    QString error;
    EXPECT_TRUE(missing.convertToPdf(document(), home.file(QStringLiteral("out")), 1000, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(WordProcessorTest, TheProgramGetsItsOwnProfileTheDocumentAsAPathAndNoShell)
{
    // The stand-in writes its arguments into the PDF it is asked for: the last argument is the document,
    // the one before the output folder.
    const QString program =
        script(QStringLiteral("fake-soffice"), "for last; do :; done\n"
                                               "out=\"\"; prev=\"\"\n"
                                               "for a; do if [ \"$prev\" = --outdir ]; then "
                                               "out=\"$a\"; fi; prev=\"$a\"; done\n"
                                               "printf '%s\\n' \"$@\" > \"$out/frontcover.pdf\"");
    platform::WordProcessor wp(program);
    ASSERT_TRUE(wp.available());
    const QString doc = document();
    QString error;
    const QString pdf = wp.convertToPdf(doc, home.file(QStringLiteral("out dir; rm -rf x")), 10000, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(args.size(), 4);
    EXPECT_TRUE(args.first().startsWith(QStringLiteral("-env:UserInstallation=file://")));
    EXPECT_TRUE(args.first().contains(QStringLiteral("WordProcessor")));
    EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
    EXPECT_EQ(args.last(), QFileInfo(doc).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("out dir; rm -rf x"))));
    EXPECT_FALSE(wp.running());
}

TEST_F(WordProcessorTest, AProgramThatHangsIsEndedAtTheTimeOutWithItsHelpers)
{
    // The stand-in starts a helper of its own, as LibreOffice does, and both hang.
    const QString pidFile = home.file(QStringLiteral("helper.pid"));
    const QString program = script(QStringLiteral("hanging-soffice"),
                                   "sleep 60 & echo $! > '" + pidFile.toUtf8() + "'\nsleep 60");
    platform::WordProcessor wp(program);
    QElapsedTimer t;
    t.start();
    QString error;
    EXPECT_TRUE(wp.convertToPdf(document(), home.file(QStringLiteral("out")), 500, &error).isEmpty());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(wp.running());
    EXPECT_TRUE(error.contains(QStringLiteral("did not finish"))) << error.toStdString();
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t helper = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(processEnded(helper, 3000)) << "the helper was ended with the program";
}

TEST_F(WordProcessorTest, AProgramThatMakesNoPdfIsAFailureAndAnUnreadableDocumentIsNotConverted)
{
    platform::WordProcessor wp(script(QStringLiteral("empty-soffice"), "echo converting; exit 0"));
    QString error;
    EXPECT_TRUE(wp.convertToPdf(document(), home.file(QStringLiteral("out")), 5000, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("converting"))) << error.toStdString();
    EXPECT_TRUE(wp.convertToPdf(home.file(QStringLiteral("missing.doc")), home.file(QStringLiteral("out")),
                                5000, &error)
                    .isEmpty());
    EXPECT_TRUE(
        wp.convertToPdf(home.file(QString()), home.file(QStringLiteral("out")), 5000, &error).isEmpty())
        << "a folder is no document";
}

TEST_F(WordProcessorTest, LibreOfficeTurnsACoverDocumentIntoAPdf)
{
    platform::WordProcessor wp;
    if (!wp.available())
        GTEST_FAIL() << "LibreOffice is not installed (libreoffice-writer-nogui, scripts/install-deps.sh)";
    QString error;
    const QString pdf = wp.convertToPdf(document(), home.file(QStringLiteral("out")), 120000, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    EXPECT_TRUE(QFileInfo(platform::WordProcessor::profileFolder()).isDir()) << "its own profile";
    EXPECT_FALSE(wp.running());
}

TEST_F(WordProcessorTest, LibreOfficeConvertsWithBlanksQuotesAndAccentsInTheHomeAndDocumentFolders)
{
    platform::WordProcessor wp;
    if (!wp.available())
        GTEST_FAIL() << "LibreOffice is not installed (libreoffice-writer-nogui, scripts/install-deps.sh)";
    // A home folder the user named freely: its profile folder is handed to LibreOffice as a URL.
    const QString homeFolder = home.file(QStringLiteral("Mein Büro 'Straße' #1 50%"));
    ASSERT_TRUE(QDir().mkpath(homeFolder));
    const QByteArray oldHome = qgetenv("DORV_HOME");
    qputenv("DORV_HOME", homeFolder.toUtf8());
    const QString folder = home.file(QStringLiteral("Deck blätter \"neu\""));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString doc = folder + QStringLiteral("/frontcover.doc");
    QFile::copy(document(), doc);
    QString error;
    const QString pdf = wp.convertToPdf(doc, home.file(QStringLiteral("out")), 60000, &error);
    const QString profile = platform::WordProcessor::profileFolder();
    qputenv("DORV_HOME", oldHome);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    EXPECT_TRUE(profile.startsWith(homeFolder));
    EXPECT_TRUE(QFileInfo(profile + QStringLiteral("/user")).isDir())
        << "the profile is where it was asked for";
    EXPECT_FALSE(wp.running());
}

} // namespace
