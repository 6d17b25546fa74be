/*
 * Starts the built command-line program with the given arguments, a chosen LANG and an optional
 * XDG_CONFIG_HOME, then collects its exit code and both output streams. An optional predicate,
 * polled every 5 ms, triggers a terminate. A timeout kills the child, and a failed start or a kill
 * leaves code -1 with empty output.
 */
#include "tests/cli/cli_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <grp.h>
#include <unistd.h>

namespace tonvara::test {

CliResult RunCli(const std::vector<std::string>& args, const CliOptions& options) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both are cleared because they take precedence over LANG and would hide the locale under test.
  env.remove("LC_ALL");
  env.remove("LC_MESSAGES");
  env.insert("LANG", QString::fromStdString(options.lang));
  if (!options.configHome.empty()) env.insert("XDG_CONFIG_HOME", QString::fromStdString(options.configHome.string()));

  QProcess process;
  process.setProcessEnvironment(env);
  if (options.asNobody) {
    process.setChildProcessModifier([] {
      // In the child between fork and exec: drop to the unprivileged user,
      // or end at once so the test never runs the program as root.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(127);
    });
  }
  process.start(QString::fromUtf8(TONVARA_CLI_PATH), list);
  CliResult result;
  if (!process.waitForStarted(10000)) return result;
  if (options.stopWhen) {
    while (process.state() == QProcess::Running && !options.stopWhen()) QThread::msleep(5);
    process.terminate();
  }
  // Also covers the wait after terminate; on timeout the child is killed and reaped, and its
  // output is dropped.
  if (!process.waitForFinished(options.timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  // An exit by signal keeps -1, but a program that catches SIGTERM and exits returns its own code.
  if (process.exitStatus() == QProcess::NormalExit) result.code = process.exitCode();
  return result;
}

}  // namespace tonvara::test
