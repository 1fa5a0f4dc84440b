#include "host/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/shown_text.h"

namespace ironbars::host {

namespace {

constexpr int kMaxLinks = 40;                // as the kernel follows at most
constexpr size_t kMaxBaseInTemporary = 200;  // keeps the temporary's name under NAME_MAX
constexpr int kNameAttempts = 16;

// 16 hexadecimal digits from the kernel's random source.
std::string RandomPart() {
  uint8_t bytes[8] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // the exclusive create still guards the name
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

// "/dev/stdout", "/dev/fd/N" and the like name a descriptor of ours: its
// number, or -1. Opening them anew would start a redirected file from its
// beginning; the descriptor itself keeps its place and its append mode.
int NamedDescriptor(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") return 1;
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stderr") return 2;
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      const std::string digits = name.substr(prefix.size());
      if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
      return std::stoi(digits);
    }
  }
  return -1;
}

bool IsNullDevice(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3); }

OutputIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino, ""}; }

std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::filesystem::path result(resolved);
  free(resolved);
  return result;
}

// Follows a link that points at nothing, as an open with O_CREAT would: the
// path of the file it names. Not a link: the path itself.
std::filesystem::path FollowDanglingLinks(std::filesystem::path path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

std::string ErrnoText(int code) { return std::strerror(code); }

// --- TemporaryFiles --------------------------------------------------------

int TemporaryFiles::Create(int dir, const std::string& base, std::string& name) {
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Appended piece by piece, not "." + std::string: GCC 12 at -O3 wrongly
    // reports -Wrestrict inside std::string for a literal before a string
    // (a known false positive).
    std::string candidate(1, '.');
    candidate.append(base, 0, kMaxBaseInTemporary);
    candidate.append(kTemporaryMark);
    candidate.append(RandomPart());
    name = std::move(candidate);
    // The new file gets the mode a plain create would, through the umask.
    const int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      entries_.push_back({dir, name});
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

void TemporaryFiles::Forget(int dir, const std::string& name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->dir == dir && it->name == name) {
      entries_.erase(it);
      return;
    }
  }
}

int TemporaryFiles::Rename(int dir, const std::string& name, const std::string& base, bool replace) {
  std::lock_guard lock(mutex_);
  int result = 0;
  if (replace) {
    if (renameat(dir, name.c_str(), dir, base.c_str()) != 0) result = errno;
  } else if (renameat2(dir, name.c_str(), dir, base.c_str(), RENAME_NOREPLACE) != 0) {
    result = errno;
    if (result == EINVAL || result == ENOSYS) {
      // A file system without the flag: a hard link never replaces either.
      result = linkat(dir, name.c_str(), dir, base.c_str(), 0) == 0 ? 0 : errno;
      if (result == 0) unlinkat(dir, name.c_str(), 0);
    }
  }
  if (result == 0) Forget(dir, name);
  return result;
}

void TemporaryFiles::Remove(int dir, const std::string& name) {
  std::lock_guard lock(mutex_);
  unlinkat(dir, name.c_str(), 0);
  Forget(dir, name);
}

void TemporaryFiles::AddDirectory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  directories_.push_back(path.string());
}

void TemporaryFiles::ForgetDirectory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  std::erase(directories_, path.string());
}

void TemporaryFiles::RemoveAllAndExit(int status) {
  mutex_.lock();  // held to the end: nothing of ours is made after this
  for (const Entry& entry : entries_) unlinkat(entry.dir, entry.name.c_str(), 0);
  // rmdir removes an empty directory only: one that holds anything stays.
  for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) rmdir(it->c_str());
  _exit(status);
}

size_t TemporaryFiles::count() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// --- Resolution ------------------------------------------------------------

std::string ResolveOutput(const std::string& name, OutputShape shape, OutputTarget& target) {
  target = {};
  target.name = name == "-" ? "standard output" : Shown(name, kShownNameChars);
  const auto fail = [&](int code) { return "cannot write " + target.name + ": " + ErrnoText(code); };
  if (name.empty()) return fail(ENOENT);

  if (const int descriptor = NamedDescriptor(name); descriptor >= 0) {
    if (shape == OutputShape::kDirectory) return fail(ENOTDIR);
    struct stat st {};
    if (fstat(descriptor, &st) != 0) return fail(errno);
    target.kind = OutputTarget::Kind::kStream;
    target.descriptor = descriptor;
    target.path = name;
    target.exists = true;
    target.keepsNothing = IsNullDevice(st);
    target.identity = IdentityOf(st);
    return "";
  }

  struct stat st {};
  if (stat(name.c_str(), &st) == 0) {
    target.exists = true;
    target.identity = IdentityOf(st);
    if (S_ISDIR(st.st_mode)) {
      if (shape != OutputShape::kDirectory) return fail(EISDIR);
      target.kind = OutputTarget::Kind::kDirectory;
      target.path = RealPath(name).value_or(name);
      return "";
    }
    if (shape == OutputShape::kDirectory) return fail(ENOTDIR);
    if (S_ISREG(st.st_mode)) {
      // The file the name leads to, through every link: it is replaced,
      // the links stay.
      const auto real = RealPath(name);
      if (!real) return fail(errno);
      target.kind = OutputTarget::Kind::kFile;
      target.path = *real;
      target.mode = st.st_mode & 0777;
      return "";
    }
    target.kind = OutputTarget::Kind::kStream;
    target.path = name;
    target.keepsNothing = IsNullDevice(st);
    return "";
  }
  if (errno != ENOENT) return fail(errno);

  if (shape == OutputShape::kDirectory) {
    // Made with its parents when opened.
    std::error_code ec;
    target.kind = OutputTarget::Kind::kDirectory;
    target.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name), ec);
    if (ec) target.path = std::filesystem::absolute(name).lexically_normal();
    target.identity.path = target.path.string();
    return "";
  }
  // A new file, where a link that points at nothing would have it.
  const std::filesystem::path path = FollowDanglingLinks(name);
  const std::filesystem::path base = path.filename();
  if (base.empty() || base == "." || base == "..") return fail(EISDIR);
  const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
  const auto realParent = RealPath(parent);
  if (!realParent) return fail(errno);
  struct stat parentStat {};
  if (stat(realParent->c_str(), &parentStat) != 0) return fail(errno);
  if (!S_ISDIR(parentStat.st_mode)) return fail(ENOTDIR);
  target.kind = OutputTarget::Kind::kFile;
  target.path = *realParent / base;
  target.identity.path = target.path.string();
  return "";
}

// --- OutputSink ------------------------------------------------------------

std::unique_ptr<OutputSink> OutputSink::Open(const OutputTarget& target, TemporaryFiles& ours, Completion completion,
                                             std::string& error) {
  if (target.kind == OutputTarget::Kind::kDirectory) {
    error = "cannot write " + target.name + ": " + ErrnoText(EISDIR);
    return nullptr;
  }
  if (target.kind == OutputTarget::Kind::kFile) {
    const int dir = open(target.path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      error = "cannot write " + target.name + ": " + ErrnoText(errno);
      return nullptr;
    }
    auto sink = OpenIn(dir, target.path.filename().string(), target.name, ours, completion, error);
    if (!sink) {
      close(dir);
      return nullptr;
    }
    sink->ownsDir_ = true;
    if (target.exists && fchmod(sink->fd_, target.mode) != 0) {
      sink->Fail(errno);
      error = sink->error_;
      return nullptr;
    }
    return sink;
  }
  std::unique_ptr<OutputSink> sink(new OutputSink(ours, target.name));
  sink->stream_ = true;
  sink->fd_ = target.descriptor >= 0 ? fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3)
                                     : open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (sink->fd_ < 0) {
    error = "cannot write " + target.name + ": " + ErrnoText(errno);
    return nullptr;
  }
  // A standard output redirected to a regular file can go back (to fill in
  // a header), from where it started; one that appends or is a pipe cannot.
  struct stat st {};
  const int flags = fcntl(sink->fd_, F_GETFL);
  if (fstat(sink->fd_, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0) {
    const off_t at = lseek(sink->fd_, 0, SEEK_CUR);
    if (at >= 0) {
      sink->seekable_ = true;
      sink->origin_ = at;
    }
  }
  return sink;
}

std::unique_ptr<OutputSink> OutputSink::OpenIn(int dir, const std::string& base, const std::string& name,
                                               TemporaryFiles& ours, Completion completion, std::string& error) {
  std::unique_ptr<OutputSink> sink(new OutputSink(ours, name));
  sink->dir_ = dir;
  sink->base_ = base;
  sink->completion_ = completion;
  sink->fd_ = ours.Create(dir, base, sink->temporary_);
  if (sink->fd_ < 0) {
    error = "cannot write " + name + ": " + ErrnoText(errno);
    sink->temporary_.clear();
    sink->dir_ = -1;  // the caller's still
    return nullptr;
  }
  sink->seekable_ = true;
  return sink;
}

OutputSink::~OutputSink() {
  if (!committed_) Discard();
}

bool OutputSink::Fail(int code) {
  if (error_.empty()) {
    error_ = "cannot write " + name_ + ": " + ErrnoText(code);
    readerWentAway_ = code == EPIPE;
  }
  return false;
}

bool OutputSink::Write(std::span<const uint8_t> bytes) {
  if (!error_.empty()) return false;
  if (fd_ < 0) return Fail(EBADF);
  const bool durable = !stream_ && completion_ == Completion::kReplaceDurably;
  const off_t start = durable ? lseek(fd_, 0, SEEK_CUR) : -1;
  const off_t end = start + static_cast<off_t>(bytes.size());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A stream that was handed over non-blocking: wait until it takes more.
        pollfd ready{fd_, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return Fail(errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  // A file to be synced at its end has its pages sent to the disk as they
  // are written, a whole MiB at a time (so that no page is sent while it is
  // still being filled), and the closing fsync waits for the last of them
  // only. The fsync still reports any failure.
  constexpr off_t kWritebackBytes = off_t{1} << 20;
  if (const off_t whole = end & ~(kWritebackBytes - 1); start >= 0 && whole > writebackFrom_) {
#ifdef __linux__
    static_cast<void>(sync_file_range(fd_, writebackFrom_, whole - writebackFrom_, SYNC_FILE_RANGE_WRITE));
#endif
    writebackFrom_ = whole;
  }
  return true;
}

bool OutputSink::Settles() const { return !stream_ && fd_ >= 0 && completion_ == Completion::kReplaceDurably; }

void OutputSink::Settle() {
  if (!Settles()) return;
  // fdatasync reports a failed writeback once per open file: the closing
  // fsync would not see it again, so it is kept for Commit.
  if (fdatasync(fd_) != 0) {
    int none = 0;
    settleError_.compare_exchange_strong(none, errno);
  }
}

int64_t OutputSink::ReadAt(int64_t offset, std::span<uint8_t> into) {
  if (!seekable_ || fd_ < 0 || offset < 0) return -1;
  for (;;) {
    const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

int64_t OutputSink::Seek(int64_t offset, int whence) {
  if (!seekable_ || fd_ < 0) {
    errno = ESPIPE;
    return -1;
  }
  off_t at = -1;
  if (whence == SEEK_SET) {
    if (offset < 0) {
      errno = EINVAL;
      return -1;
    }
    at = lseek(fd_, static_cast<off_t>(origin_ + offset), SEEK_SET);
  } else {
    const off_t now = lseek(fd_, 0, SEEK_CUR);
    const off_t end = whence == SEEK_END ? lseek(fd_, 0, SEEK_END) : now;
    if (now < 0 || end < 0 || (whence != SEEK_CUR && whence != SEEK_END) || end + offset < origin_) {
      if (now >= 0) lseek(fd_, now, SEEK_SET);
      errno = EINVAL;
      return -1;
    }
    at = lseek(fd_, static_cast<off_t>(end + offset), SEEK_SET);
  }
  return at < 0 ? -1 : static_cast<int64_t>(at) - origin_;
}

void OutputSink::CloseFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string OutputSink::Commit() {
  if (committed_) return "";
  if (!error_.empty()) {
    Discard();
    return error_;
  }
  if (stream_) {
    const int fd = fd_;
    fd_ = -1;
    committed_ = true;
    if (close(fd) != 0) Fail(errno);  // a device or a network file system may tell only now
    return error_;
  }
  if (const int code = settleError_.load(); code != 0) Fail(code);
  if (error_.empty() && completion_ == Completion::kReplaceDurably && fsync(fd_) != 0) Fail(errno);
  // Closed whatever the sync said: a failed sync leaves the file to be
  // removed, not its descriptor open.
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && error_.empty()) Fail(errno);
  if (error_.empty()) {
    if (const int code = ours_.Rename(dir_, temporary_, base_, completion_ != Completion::kNewName); code != 0) {
      Fail(code);
    } else {
      temporary_.clear();
      // The rename itself reaches the disk with the directory.
      if (completion_ == Completion::kReplaceDurably) fsync(dir_);
    }
  }
  if (!error_.empty()) {
    Discard();
    return error_;
  }
  committed_ = true;
  if (ownsDir_) close(dir_);
  dir_ = -1;
  return "";
}

void OutputSink::Discard() {
  CloseFile();
  if (!temporary_.empty()) ours_.Remove(dir_, temporary_);
  temporary_.clear();
  if (ownsDir_ && dir_ >= 0) close(dir_);
  dir_ = -1;
  committed_ = true;  // nothing is left to do
}

// --- OutputDirectory -------------------------------------------------------

OutputDirectory::~OutputDirectory() {
  // Kept: the work that wrote into it came to its end.
  for (const auto& made : made_) ours_.ForgetDirectory(made);
  if (fd_ >= 0) close(fd_);  // the lock goes with it
}

std::unique_ptr<OutputDirectory> OutputDirectory::Open(const OutputTarget& target, const std::string& what, bool lock,
                                                       TemporaryFiles& ours, std::string& error) {
  std::unique_ptr<OutputDirectory> dir(new OutputDirectory(target.path, target.name, ours));
  const auto fail = [&](int code) {
    error = "cannot create the " + what + " " + target.name + ": " + ErrnoText(code);
    dir->RemoveIfMadeAndEmpty();
    return nullptr;
  };
  if (target.kind != OutputTarget::Kind::kDirectory) return fail(ENOTDIR);
  if (!target.exists) {
    // The missing directories from the outermost in; each one made is ours.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = target.path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
      struct stat st {};
      if (lstat(p.c_str(), &st) == 0) break;
      missing.insert(missing.begin(), p);
    }
    for (const auto& p : missing) {
      if (mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno);
      dir->made_.push_back(p);
      ours.AddDirectory(p);
    }
  }
  dir->fd_ = open(target.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir->fd_ < 0) return fail(errno);
  if (lock && flock(dir->fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail(errno);
    error = "the " + what + " " + target.name + " is in use by another run";
    return nullptr;
  }
  // Writable, found now rather than at the first file; asked, not tried,
  // so that a refused run leaves even the directory's times as they were.
  if (faccessat(dir->fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return fail(errno);
  return dir;
}

bool OutputDirectory::RemoveIfMadeAndEmpty() {
  // The innermost, when made, is this one.
  bool removed = false;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    const bool gone = rmdir(it->c_str()) == 0;
    if (it == made_.rbegin()) removed = gone;
    ours_.ForgetDirectory(*it);
  }
  made_.clear();
  return removed;
}

std::string OutputDirectory::RemoveMatching(const std::regex& pattern) {
  const int listing = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    const int code = errno;
    if (listing >= 0) close(listing);
    return "cannot read the directory " + name_.string() + ": " + ErrnoText(code);
  }
  std::string error;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (!std::regex_match(name, pattern)) continue;
    struct stat st {};
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      error = "cannot remove " + (name_ / name).string() + ": " + ErrnoText(errno);
      break;
    }
  }
  closedir(entries);
  return error;
}

int FindNotRegular(const std::filesystem::path& dir, const std::function<bool(const std::string&)>& owns,
                   std::string& found) {
  found.clear();
  DIR* entries = opendir(dir.c_str());
  if (entries == nullptr) return errno;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (!owns(name)) continue;
    struct stat st {};
    // What has gone since the listing is as good as a regular file.
    if (fstatat(dirfd(entries), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) continue;
    if (found.empty() || name < found) found = name;
  }
  closedir(entries);
  return 0;
}

std::unique_ptr<OutputSink> OutputDirectory::OpenFile(const std::string& base, TemporaryFiles& ours,
                                                      OutputSink::Completion completion, std::string& error) const {
  return OutputSink::OpenIn(fd_, base, (name_ / base).string(), ours, completion, error);
}

std::string OutputDirectory::WriteFile(const std::string& base, std::span<const uint8_t> bytes,
                                       TemporaryFiles& ours) const {
  std::string error;
  auto sink = OpenFile(base, ours, OutputSink::Completion::kReplace, error);
  if (!sink) return error;
  if (!sink->Write(bytes)) return sink->Commit();  // the first error, the temporary gone
  return sink->Commit();
}

// --- Whole files -----------------------------------------------------------

std::unique_ptr<OutputSink> OpenOutput(const std::string& name, TemporaryFiles& ours, std::string& error,
                                       OutputSink::Completion completion) {
  OutputTarget target;
  error = ResolveOutput(name, OutputShape::kFile, target);
  return error.empty() ? OutputSink::Open(target, ours, completion, error) : nullptr;
}

bool WritesInto(const OutputTarget& target, int descriptor) {
  struct stat st {};
  if (target.keepsNothing || !target.identity.path.empty() || fstat(descriptor, &st) != 0) return false;
  return target.identity.device == st.st_dev && target.identity.inode == st.st_ino;
}

std::string WriteWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                           OutputSink::Completion completion) {
  TemporaryFiles ours;
  std::string error;
  auto sink = OpenOutput(path.string(), ours, error, completion);
  if (!sink) return error;
  (void)sink->Write(bytes);  // a failure is kept for Commit
  return sink->Commit();
}

// --- Until VideoWriter writes through a ByteSink ---------------------------

std::filesystem::path PartialPath(const std::filesystem::path& path) {
  std::filesystem::path partial = path;
  partial += ".part";
  return partial;
}

std::string RenameIntoPlace(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::rename(PartialPath(path), path, ec);
  if (!ec) return "";
  DiscardPartial(path);
  return "cannot write " + path.string() + ": " + ec.message();
}

void DiscardPartial(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(PartialPath(path), ignored);
}

}  // namespace ironbars::host
