/*
 * Keeps a small set of numbered file channels and runs the open, print, input and close statements
 * on them. Each open method builds a Channel on the side and stores it in m_channels only once
 * everything has succeeded, so a failed open leaves the number free. After that the stored mode
 * decides which calls are accepted: print() needs Output, the input methods need Input. Input is
 * served from memory through one shared read position, while output goes straight to the
 * descriptor. close() takes the Channel out of its slot and, for replacing output, performs the
 * commit that makes the new content visible.
 */
#include "forms/filechannels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "forms/atomicfile.h"
#include "forms/inputformat.h"
#include "forms/numbertext.h"
#include "forms/paths.h"
#include "forms/posixio.h"

namespace tavrin::forms {

// A Channel has no destructor that closes its descriptor. Every path that drops one after a
// successful ::open therefore has to close fd itself.
struct FileChannels::Channel {
    ChannelMode mode = ChannelMode::Closed;
    int fd = -1;
    // The path as the caller gave it, returned by path(). System calls and error messages use
    // nativePath instead.
    std::string platformPath;
    std::string nativePath;
    // Replacing output: the lines go to the temporary file, renamed over nativePath at close().
    bool replacing = false;
    std::string temporaryPath;
    // A replacing channel whose write failed is never committed.
    int writeError = 0;
    // Input: the whole file, read at the open, and the read position.
    std::string data;
    // Shared by inputInt16() and inputText(), so mixed number and text reads continue from one
    // another.
    std::size_t pos = 0;
};

namespace {

// Slot 0 of m_channels exists but is never used, because numbering starts at kFirst. The array may
// be indexed only after this check, made directly or through mode() and isOpen().
bool validChannel(int channel) {
    return channel >= FileChannels::kFirst && channel <= FileChannels::kLast;
}

Status badChannel(int channel) {
    return {RunError::BadFileNameOrNumber, "bad file number " + std::to_string(channel)};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Defined here, like the destructor, because the header only declares Channel and the unique_ptr
// members need the complete type to be destroyed.
FileChannels::FileChannels() = default;

// Destruction commits replacing channels too, since closeAll() goes through close().
FileChannels::~FileChannels() { closeAll(); }

Status FileChannels::openOutput(int channel, const std::string& path) {
    if (!validChannel(channel)) return badChannel(channel);
    // The parameter hides the method of the same name, hence this->path().
    if (isOpen(channel)) return {RunError::FileAlreadyOpen, "file already open: " + this->path(channel)};
    auto ch = std::make_unique<Channel>();
    ch->platformPath = path;
    ch->nativePath = toNativePath(path);
    ch->fd = ::open(ch->nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (ch->fd < 0) {
        return errnoStatus(errno, RunError::PathFileAccessError, "cannot open", ch->nativePath);
    }
    // The new, empty file is on the disk before its first line: its entry in the folder too.
    int err = ::fsync(ch->fd) != 0 ? errno : 0;
    // Runs only when the file's own fsync succeeded, so err keeps the first failure.
    if (err == 0) err = syncFolder(folderOf(ch->nativePath));
    if (err != 0) {
        ::close(ch->fd);
        return errnoStatus(err, RunError::DeviceIoError, "cannot open", ch->nativePath);
    }
    // Reached only with an open and synced file; until the move below, isOpen() still reports the
    // channel as closed.
    ch->mode = ChannelMode::Output;
    m_channels[channel] = std::move(ch);
    return Status::ok();
}

// Until close() nothing touches nativePath, so other readers keep seeing the earlier file. Errors
// name the final path, not the temporary one.
Status FileChannels::openOutputReplacing(int channel, const std::string& path) {
    if (!validChannel(channel)) return badChannel(channel);
    if (isOpen(channel)) return {RunError::FileAlreadyOpen, "file already open: " + this->path(channel)};
    auto ch = std::make_unique<Channel>();
    ch->platformPath = path;
    ch->nativePath = toNativePath(path);
    ch->replacing = true;
    ch->temporaryPath = temporaryNameFor(ch->nativePath);
    // O_TRUNC empties a file already present under the temporary name, so its old bytes cannot end
    // up in the new content.
    ch->fd = ::open(ch->temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (ch->fd < 0) {
        return errnoStatus(errno, RunError::PathFileAccessError, "cannot open", ch->nativePath);
    }
    ch->mode = ChannelMode::Output;
    m_channels[channel] = std::move(ch);
    return Status::ok();
}

// Reads the whole file before the channel counts as open. Later changes to the file on disk do not
// reach the input methods, and a read error shows up here and not in the middle of the input.
Status FileChannels::openInput(int channel, const std::string& path) {
    if (!validChannel(channel)) return badChannel(channel);
    if (isOpen(channel)) return {RunError::FileAlreadyOpen, "file already open: " + this->path(channel)};
    auto ch = std::make_unique<Channel>();
    ch->platformPath = path;
    ch->nativePath = toNativePath(path);
    ch->fd = ::open(ch->nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (ch->fd < 0) {
        return errnoStatus(errno, RunError::FileNotFound, "cannot open", ch->nativePath);
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(ch->fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any byte arrived; the same read is tried again.
            if (errno == EINTR) continue;
            // Saved first, because ::close may overwrite errno.
            const int err = errno;
            ::close(ch->fd);
            return errnoStatus(err, RunError::DeviceIoError, "cannot read", ch->nativePath);
        }
        if (n == 0) break;
        ch->data.append(buf, static_cast<std::size_t>(n));
    }
    ch->mode = ChannelMode::Input;
    m_channels[channel] = std::move(ch);
    return Status::ok();
}

// print() and the input methods refuse a channel in this mode with BadFileMode, and atEnd()
// returns true for it.
Status FileChannels::openRandom(int channel, const std::string& path) {
    if (!validChannel(channel)) return badChannel(channel);
    if (isOpen(channel)) return {RunError::FileAlreadyOpen, "file already open: " + this->path(channel)};
    auto ch = std::make_unique<Channel>();
    ch->platformPath = path;
    ch->nativePath = toNativePath(path);
    ch->fd = ::open(ch->nativePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (ch->fd < 0) {
        return errnoStatus(errno, RunError::PathFileAccessError, "cannot open", ch->nativePath);
    }
    ch->mode = ChannelMode::Random;
    m_channels[channel] = std::move(ch);
    return Status::ok();
}

std::optional<std::int64_t> FileChannels::length(int channel) const {
    if (!isOpen(channel)) return std::nullopt;
    const Channel& ch = *m_channels[channel];
    // The size of the copy taken at the open, which is what the input methods work on. Other modes
    // ask the descriptor, so a replacing channel reports the length of its temporary file so far.
    if (ch.mode == ChannelMode::Input) return static_cast<std::int64_t>(ch.data.size());
    struct stat st {};
    if (::fstat(ch.fd, &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

// The text is written exactly as given; no line end is added here.
Status FileChannels::print(int channel, const std::string& line) {
    // isOpen() is false for a number out of range as well, so the index below is valid.
    if (!isOpen(channel)) return badChannel(channel);
    Channel& ch = *m_channels[channel];
    if (ch.mode != ChannelMode::Output) {
        return {RunError::BadFileMode, "bad file mode: " + ch.nativePath + " is not open for output"};
    }
    int err = writeAll(ch.fd, line.data(), line.size());
    // A replacing channel is made durable once, at its commit.
    if (err == 0 && !ch.replacing && ::fdatasync(ch.fd) != 0) err = errno;
    if (err != 0) {
        // Stays set even if later prints succeed: a line is missing, so close() must not put this
        // file in place of the earlier one.
        ch.writeError = err;
        return errnoStatus(err, RunError::DeviceIoError, "cannot write", ch.nativePath);
    }
    return Status::ok();
}

// The field is consumed before it is converted, so after TypeMismatch or Overflow the next call
// goes on with the following field. value is written only on success. With "12 , 7" the first call
// takes "12", the blank and the comma, and the second skips a blank and takes "7".
Status FileChannels::inputInt16(int channel, std::int16_t& value) {
    if (!isOpen(channel)) return badChannel(channel);
    Channel& ch = *m_channels[channel];
    if (ch.mode != ChannelMode::Input) {
        return {RunError::BadFileMode, "bad file mode: " + ch.nativePath + " is not open for input"};
    }
    const std::string& d = ch.data;
    std::size_t& pos = ch.pos;
    while (pos < d.size() && (isBlank(d[pos]) || isLineEnd(d[pos]))) ++pos;
    if (pos >= d.size()) {
        return {RunError::InputPastEndOfFile, "input past end of file " + ch.nativePath};
    }
    const std::size_t start = pos;
    while (pos < d.size() && !isBlank(d[pos]) && d[pos] != ',' && !isLineEnd(d[pos])) ++pos;
    // Empty when the read position stands on a comma, as in ",5". parseDecimal() rejects it, which
    // gives TypeMismatch and not a zero.
    const std::string_view field(d.data() + start, pos - start);
    // The delimiter: blanks, then one comma or one line end.
    while (pos < d.size() && isBlank(d[pos])) ++pos;
    // At most one delimiter is taken. In "12 34" the blank alone separates the numbers, and no
    // branch applies.
    if (pos < d.size() && d[pos] == ',') {
        ++pos;
    } else if (pos < d.size() && d[pos] == '\r') {
        ++pos;
        if (pos < d.size() && d[pos] == '\n') ++pos;
    } else if (pos < d.size() && d[pos] == '\n') {
        ++pos;
    }

    const std::optional<double> number = parseDecimal(field);
    if (!number) {
        return {RunError::TypeMismatch,
                "type mismatch in " + ch.nativePath + ": \"" + std::string(field.substr(0, 40)) +
                    "\" is not a number"};
    }
    // A fraction rounds to the nearest whole number, a half to the even one.
    const double whole = std::nearbyint(*number);
    // Checked after rounding and before the cast, as converting a double that is out of range is
    // undefined. 32767.4 becomes 32767 and fits; 32767.5 rounds to 32768 and overflows.
    if (whole < std::numeric_limits<std::int16_t>::min() ||
        whole > std::numeric_limits<std::int16_t>::max()) {
        return {RunError::Overflow, "overflow in " + ch.nativePath + ": " +
                                        std::string(field.substr(0, 40)) +
                                        " does not fit in 16 bits"};
    }
    value = static_cast<std::int16_t>(whole);
    return Status::ok();
}

Status FileChannels::inputText(int channel, std::string& field) {
    if (!isOpen(channel)) return badChannel(channel);
    Channel& ch = *m_channels[channel];
    if (ch.mode != ChannelMode::Input) {
        return {RunError::BadFileMode, "bad file mode: " + ch.nativePath + " is not open for input"};
    }
    // Only the true end of the data counts here. When just a line end is left, atEnd() is already
    // true but this call still succeeds and gives an empty field.
    if (ch.pos >= ch.data.size()) {
        return {RunError::InputPastEndOfFile, "input past end of file " + ch.nativePath};
    }
    field = readTextField(ch.data, ch.pos);
    return Status::ok();
}

bool FileChannels::atEnd(int channel) const {
    // mode() gives Closed for an invalid number, so this test also protects the index below.
    if (mode(channel) != ChannelMode::Input) return true;
    const Channel& ch = *m_channels[channel];
    return atEndOfData(ch.data, ch.pos);
}

Status FileChannels::close(int channel) {
    if (!isOpen(channel)) return Status::ok();
    // The slot is emptied first, so the number can be opened again even when closing or committing
    // returns an error.
    std::unique_ptr<Channel> ch = std::move(m_channels[channel]);
    if (!ch->replacing) {
        // An interrupted close is not reported as a failure.
        if (::close(ch->fd) != 0 && errno != EINTR) {
            return errnoStatus(errno, RunError::DeviceIoError, "cannot close", ch->nativePath);
        }
        return Status::ok();
    }
    if (ch->writeError != 0) {
        ::close(ch->fd);
        ::unlink(ch->temporaryPath.c_str());
        return errnoStatus(ch->writeError, RunError::DeviceIoError, "not replaced", ch->nativePath);
    }
    // commitTemporary() closes the descriptor whatever happens, so it must not be closed again
    // here.
    if (const int err = commitTemporary(ch->fd, ch->temporaryPath, ch->nativePath); err != 0) {
        return errnoStatus(err, RunError::DeviceIoError, "cannot write", ch->nativePath);
    }
    return Status::ok();
}

void FileChannels::closeAll() {
    // The statuses are dropped, so a failed commit goes unnoticed here. A caller that needs the
    // result has to call close() per channel.
    for (int c = kFirst; c <= kLast; ++c) close(c);
}

ChannelMode FileChannels::mode(int channel) const {
    if (!validChannel(channel) || !m_channels[channel]) return ChannelMode::Closed;
    return m_channels[channel]->mode;
}

std::string FileChannels::path(int channel) const {
    if (!validChannel(channel) || !m_channels[channel]) return {};
    return m_channels[channel]->platformPath;
}

FileChannels& channels() {
    // Built at the first call and destroyed at normal process exit, where the destructor closes
    // what is still open. An exit through _exit skips that.
    static FileChannels instance;
    return instance;
}

}  // namespace tavrin::forms
