#pragma once

// Numbered file channels 1 to 3, one set for the whole process, as the platform's file statements
// keep them. Paths are the platform's texts: "\" is mapped to "/" before the file system sees them
// (see paths.h). Nothing here uses Qt or the C library's locale.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "status.h"

namespace tavrin::forms {

enum class ChannelMode { Closed, Output, Input, Random };

class FileChannels {
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 3;

    FileChannels();
    ~FileChannels();
    FileChannels(const FileChannels&) = delete;
    FileChannels& operator=(const FileChannels&) = delete;

    // Sequential output: creates the file, or empties it. Every line printed is written through to
    // the disk at once (write, then fdatasync), so a crash loses no printed line.
    Status openOutput(int channel, const std::string& path);
    // Sequential output that replaces the file whole only at close(): the lines go to a hidden
    // temporary file in the same folder, which close() flushes, fsyncs and renames over the final
    // name (then fsyncs the folder). A crash before close() leaves the earlier file as it was.
    Status openOutputReplacing(int channel, const std::string& path);
    // Sequential input.
    Status openInput(int channel, const std::string& path);
    // Random access for reading and writing: creates an empty file when missing, keeps content.
    Status openRandom(int channel, const std::string& path);

    // The length in bytes of the file open on the channel.
    std::optional<std::int64_t> length(int channel) const;

    // One print statement's text (with its CR LF) to an output channel.
    Status print(int channel, const std::string& line);

    // The input statement for one number: skips spaces and line ends, takes the characters up to
    // the next space, comma or line end and converts them as a decimal number into 16 bits.
    // Errors: BadFileNameOrNumber (channel not open for input), InputPastEndOfFile, Overflow,
    // TypeMismatch.
    Status inputInt16(int channel, std::int16_t& value);

    // The input statement for one text item: the next field as readTextField (inputformat.h) reads
    // it. Errors: BadFileNameOrNumber, BadFileMode, InputPastEndOfFile (nothing left to read).
    Status inputText(int channel, std::string& field);

    // The platform's EOF on an input channel: true when only line ends are left (atEndOfData).
    // A channel not open for input counts as at its end.
    bool atEnd(int channel) const;

    // Closes the channel, writing out what it holds; closing a closed channel does nothing. A
    // replacing channel is committed here; when one of its prints failed it is not committed, the
    // earlier file stays and the error is returned.
    Status close(int channel);
    void closeAll();

    ChannelMode mode(int channel) const;
    bool isOpen(int channel) const { return mode(channel) != ChannelMode::Closed; }
    // The path the channel was opened on, for messages.
    std::string path(int channel) const;

private:
    struct Channel;
    std::unique_ptr<Channel> m_channels[kLast + 1];
};

// The process's channels.
FileChannels& channels();

}  // namespace tavrin::forms
