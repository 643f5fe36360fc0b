#pragma once
// Runs a program to its end, as a maintainer would from a shell, and keeps what it printed.
//
//   const auto run = kivo::test::runProcess(QStringLiteral(KIVO_TOOL), {"decode", "--type", "info", path});
//   QCOMPARE(run.exitCode, 0);
//
// A run that does not end normally (the program could not be started, timed out or died on a signal)
// has exitCode -1, the reason in `failure`, and is also reported as a test warning with the program's
// stderr, where a sanitizer's report lands.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kivo::test {

struct ProcessRun {
    int exitCode = -1; // -1 when the program did not end normally
    QByteArray out;
    QByteArray err;
    QString failure; // why the program did not end normally; empty when it did
};

struct ProcessOptions {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 60000;
};

ProcessRun runProcess(const QString& program, const QStringList& arguments, const ProcessOptions& options = {});

} // namespace kivo::test
