// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "soak/CommandSoak.h"

#include "db/Database.h"
#include "shell/CommandTable.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

// The program as a whole: every command of the main window once, then 退出系统, in a process of
// its own so that a hang at the end shows up as a process that does not end.
class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void everyCommandThenExit();
};

void TestSoak::everyCommandThenExit()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Database::close(); // the child is the only program copy on the data

    // A little of everything, so lists, editors and analyses have rows to show.
    const QString cli = qEnvironmentVariable("QXR_BIN_DIR", QCoreApplication::applicationDirPath())
        + QStringLiteral("/qxr-cli");
    QProcess demo;
    demo.start(cli, {QStringLiteral("--home"), env.appDir(), QStringLiteral("demo"), QStringLiteral("--customers"),
                     QStringLiteral("60")});
    QVERIFY(demo.waitForFinished(120000));
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());

    const CommandSoak::Result r =
        CommandSoak::run(QCoreApplication::applicationFilePath(), env.appDir(), 10000, 240000);
    QVERIFY2(r.started, qPrintable(r.output));

    QStringList missing;
    for (const MainCommands::Command &c : MainCommands::commands()) {
        if (c.name == QLatin1String("Act_Exit") || r.skipped.contains(c.name))
            continue;
        const bool ran = std::any_of(r.steps.begin(), r.steps.end(),
                                     [&](const CommandSoak::Step &s) { return s.command == c.name && s.ran; });
        if (!ran)
            missing << c.name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(',')) + QLatin1Char('\n') + r.output));
    QVERIFY2(r.exitAnswered, qPrintable(r.output));
    QVERIFY2(r.ended, qPrintable(QStringLiteral("the program did not end after 退出系统\n") + r.output));
    QCOMPARE(r.exitCode, 0);
}

int main(int argc, char **argv)
{
    if (CommandSoak::isChild())
        return CommandSoak::childMain(argc, argv);
    QApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
