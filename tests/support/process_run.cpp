/*
 * Starts one program with the given environment and closes its stdin, so a program that reads
 * input sees end-of-file instead of waiting. It then waits up to the timeout and collects both
 * output streams.
 */
#include "process_run.h"

#include <QDebug>
#include <QProcess>

namespace kivo::test {

ProcessRun runProcess(const QString& program, const QStringList& arguments, const ProcessOptions& options) {
    QProcess process;
    process.setProcessEnvironment(options.environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(options.timeoutMs);
    ProcessRun run;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // Output is read even after a timeout or crash, so the caller and the warning still see what
    // was printed. Only a normal exit sets exitCode; any other ending leaves it at -1.
    if (finished && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    } else {
        run.failure = process.errorString();
        qWarning().noquote() << program << arguments.join(u' ') << "did not end normally:" << run.failure
                             << "\nstderr:" << run.err;
    }
    return run;
}

} // namespace kivo::test
