// POSIX implementation of the save-file operations (Linux, Android and iOS alike).
#include "helpers/save/SaveFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace Helpers::SaveFile
{
namespace
{
// Reads errno when called, so it has to come straight after the failed call: an unlink or close in
// between could replace the value and the message would name the wrong cause.
std::string Errno(const char* what, const std::string& path)
{
    return fmt::format("{0} '{1}': {2}", what, path, std::strerror(errno));
}

// Owns one descriptor, with a negative number meaning none. Copying is deleted because two owners
// would close the same number twice, and the second close could hit a descriptor opened since.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result (a close can fail on a full disk).
    bool Close()
    {
        const int fd = m_fd;
        // Given up before the close, so the destructor does not close the number again, whatever
        // the result was.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string FolderOf(const std::string& path)
{
    // A bare name such as "save.dat" has an empty parent, which open could not use as a folder;
    // "." stands for the same place.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}
} // namespace

// On Missing and Failed `out` ends up empty; `error` is written only for Failed.
ReadStatus ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t maxBytes)
{
    out.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
    {
        // ENOENT also covers a folder on the way that does not exist yet.
        if (errno == ENOENT) return ReadStatus::Missing;
        error = Errno("cannot open", path);
        return ReadStatus::Failed;
    }
    struct stat st
    {
    };
    // Asks the open descriptor, not the path, so type and size belong to the file being read even
    // if another is renamed over it meanwhile.
    if (::fstat(fd.get(), &st) != 0)
    {
        error = Errno("cannot inspect", path);
        return ReadStatus::Failed;
    }
    // A folder can be opened read-only too, so a successful open does not prove this is a file.
    if (!S_ISREG(st.st_mode))
    {
        error = fmt::format("'{0}' is not a regular file", path);
        return ReadStatus::Failed;
    }
    // Tested before the resize, so an oversized file costs no memory. A file of exactly maxBytes
    // still passes.
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
    {
        error =
            fmt::format("'{0}' has {1} bytes, more than a save can have ({2})", path, st.st_size, maxBytes);
        return ReadStatus::Failed;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size())
    {
        const ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        // A signal interrupted the call before any byte arrived; try again from the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            error = Errno("cannot read", path);
            out.clear();
            return ReadStatus::Failed;
        }
        if (n == 0) break; // shrank while reading
        done += static_cast<size_t>(n);
    }
    // Cuts the zero-filled rest after an early end: 4096 bytes expected and 3000 read leaves 3000,
    // still with Ok.
    out.resize(done);
    return ReadStatus::Ok;
}

std::string TemporaryPath(const std::string& path)
{
    return path + ".tmp";
}

bool WriteAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    const std::string folder = FolderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
    {
        error = fmt::format("cannot create folder '{0}': {1}", folder, ec.message());
        return false;
    }
    // The name is fixed per target, so two writes to the same path must not overlap. Being in the
    // same folder keeps the rename within one directory.
    const std::string temporary = TemporaryPath(path);
    {
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0)
        {
            error = Errno("cannot open", temporary);
            return false;
        }
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
            {
                error = Errno("cannot write", temporary);
                ::unlink(temporary.c_str());
                return false;
            }
            // A write may take fewer bytes than offered; the next round goes on from there.
            done += static_cast<size_t>(n);
        }
        // Has to precede the rename, or a power loss could leave the final name pointing at
        // contents that never reached the disk.
        if (::fsync(fd.get()) != 0)
        {
            error = Errno("cannot flush", temporary);
            ::unlink(temporary.c_str());
            return false;
        }
        // Closed by hand because the destructor would drop the result, and a failure here must
        // still prevent the rename.
        if (!fd.Close())
        {
            error = Errno("cannot close", temporary);
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = Errno("cannot rename over", path);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is durable only once the folder's entry is on disk; the file itself already is.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result is ignored: the new file is already in place, so the write counts as done.
    if (dir.get() >= 0) (void)::fsync(dir.get());
    return true;
}

std::string FormatUtcCompact(int64_t utcTicks)
{
    constexpr int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
    constexpr int64_t TICKS_PER_SECOND = 10000000;
    // Shifts the origin from year 1 to 1970 and drops fractions of a second: 621355968015000000
    // ticks give 1.
    const std::time_t seconds = static_cast<std::time_t>((utcTicks - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND);
    std::tm tm{};
    if (::gmtime_r(&seconds, &tm) == nullptr) return "unknown-time";
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

std::string MoveAside(const std::string& path, int64_t utcTicks, std::string& error)
{
    const std::string base = path + ".damaged-" + FormatUtcCompact(utcTicks);
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        // The first try has no counter, later ones run from "-2" to "-999".
        const std::string target = attempt == 1 ? base : fmt::format("{0}-{1}", base, attempt);
        struct stat st
        {
        };
        // lstat does not follow links, so a link with a missing target also counts as a taken
        // name.
        if (::lstat(target.c_str(), &st) == 0) continue; // never overwrite an earlier damaged file
        if (::rename(path.c_str(), target.c_str()) != 0)
        {
            error = Errno("cannot move aside", path);
            return {};
        }
        return target;
    }
    error = fmt::format("too many damaged files beside '{0}'", path);
    return {};
}
} // namespace Helpers::SaveFile
