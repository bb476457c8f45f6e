/*
 * Runs built programs in child processes for the tests and brings back how they ended. `run_under`
 * blocks until the child is done and returns its status with the captured streams, while
 * `start_program` returns a pid at once, which the caller may inspect through `open_file_of` and
 * must hand to `wait_for`. The allocation count and the check for unprivileged runs are both built
 * on `run_under`. A child that cannot be set up leaves through `_exit(setup_failed)`, so it never
 * returns into the test's own code.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace zovik::testing {

namespace {

std::string slurp(const std::filesystem::path& path) {
  const bytes content = read_file(path);
  return std::string(content.begin(), content.end());
}

// Drops root's privileges for user nobody; false when that is impossible.
bool become_nobody() {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return false;
  // The user id goes last: once root is given up, the groups could no longer be changed. Setting
  // the real, effective and saved ids together leaves no way back.
  return setgroups(0, nullptr) == 0 && setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) == 0 &&
         setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) == 0;
}

// The exit status of a child that could not be set up as asked.
constexpr int setup_failed = 125;

}  // namespace

run_result run_under(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const child_conditions& conditions) {
  temp_dir capture;
  // Files rather than pipes: the parent can wait first and read afterwards, and a long output
  // cannot block the child.
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // `dup` shares one file offset, so merged streams follow each other instead of overwriting.
    // Both files are opened before the change of user, so nobody needs no access to their folder.
    const int err = conditions.merged ? dup(out) : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(setup_failed);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    // Closed only after the redirection, so that the program starts without them and its next open
    // takes the lowest free number.
    for (int fd : conditions.closed) close(fd);
    const rlimit limit{conditions.file_size_limit, conditions.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(setup_failed);
    if (conditions.as_nobody && geteuid() == 0 && !become_nobody()) _exit(setup_failed);
    // `putenv` keeps the pointer, which stays valid because `conditions` outlives the `execv`. Set
    // in the child, a preload never touches the test process.
    for (const std::string& setting : conditions.environment) putenv(const_cast<char*>(setting.c_str()));
    if (conditions.umask >= 0) ::umask(static_cast<mode_t>(conditions.umask));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(setup_failed);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run_result result;
  // A child ended by a signal gives -1, so an abort differs from every exit status, such as 1.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  const auto is_closed = [&conditions](int fd) {
    return std::find(conditions.closed.begin(), conditions.closed.end(), fd) != conditions.closed.end();
  };
  if (!is_closed(1)) result.out = slurp(out_path);
  if (!is_closed(2) && !conditions.merged) result.err = slurp(err_path);
  return result;
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd, int in, int out, int err) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || chdir(cwd.c_str()) != 0) _exit(setup_failed);
  // The signals a test sends must reach the program as they would from a
  // shell, whatever the test runner ignores or holds.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  dup2(in >= 0 ? in : null, 0);
  dup2(out >= 0 ? out : null, 1);
  dup2(err >= 0 ? err : null, 2);
  // An inherited copy of a pipe's writing end would keep its reader from ever seeing the end of
  // the stream.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(setup_failed);
}

int wait_for(pid_t pid) {
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  return wait_status;
}

std::string why_no_unprivileged_run(const std::string& program) {
  if (geteuid() != 0) return "";
  if (getpwnam("nobody") == nullptr) return "there is no user nobody";
  temp_dir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  child_conditions conditions;
  conditions.as_nobody = true;
  const run_result help = run_under(program, {"h"}, dir.path(), conditions);
  // The program answers `h` with text and status 1; a failed `execv` would show as 125 with no
  // text.
  if (help.status != 1 || help.out.empty())
    return "user nobody cannot run " + program + " (status " + std::to_string(help.status) + ")";
  return "";
}

std::string open_file_of(pid_t pid, const std::filesystem::path& folder, const std::set<std::string>& known) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The links in /proc hold resolved paths, so the folder must be resolved too before they are
  // compared.
  const fs::path place = fs::canonical(folder, error);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path file = fs::read_symlink(entry.path(), error);
    if (!error && file.parent_path() == place && known.count(file.filename().string()) == 0)
      return entry.path().string();
  }
  return "";
}

bool write_all(int fd, const bytes& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    // A write may take only part of the bytes, on a pipe for instance, so the loop goes on from
    // `done`.
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

#ifdef FAILING_MALLOC_PATH
unsigned long allocations_of(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd) {
  temp_dir scratch;
  child_conditions conditions;
  // The count goes to a separate folder, so that `cwd` gains no file from the counting itself.
  conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_ALLOC_COUNT=" + (scratch / "count").string()};
  if (run_under(program, args, cwd, conditions).status != 0) return 0;
  std::ifstream count(scratch / "count");
  // Stays 0 when the count file is missing, which callers treat as a failed run.
  unsigned long n = 0;
  count >> n;
  return n;
}
#endif

}  // namespace zovik::testing
