#pragma once
// Running the kinesto program from build/bin as a user would, with its streams and status.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace kinesto::testing {

inline QString kinestoPath() {
    return QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/bin/kinesto";
}

struct ProgramRun {
    int status = -1; // -1: it crashed or did not end
    std::string out;
    std::string err;
};

// Runs kinesto with the arguments, feeds it `input` and ends its input, and waits for it. A run
// that crashes (a signal ended it) or does not end fails the test; the caller checks the exit
// status it expects.
inline ProgramRun runKinesto(const QStringList& arguments, const QProcessEnvironment& environment,
                             const std::string& input = {}, const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    process.start(kinestoPath(), arguments);
    process.write(QByteArray::fromStdString(input));
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        ADD_FAILURE() << "kinesto " << arguments.join(' ').toStdString() << " did not finish";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    if (run.status == -1) {
        ADD_FAILURE() << "kinesto " << arguments.join(' ').toStdString()
                      << " was ended by a signal; standard error:\n"
                      << run.err;
    }
    return run;
}

} // namespace kinesto::testing
