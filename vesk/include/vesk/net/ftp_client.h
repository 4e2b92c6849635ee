#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/net/net_socket.h"

// Uploads a file to an FTP server over a passive data connection: plain FTP, IPv4, commands in UTF-8. The client
// shows no messages; its caller words the failure. A text that would break a command line (a CR or LF in a name or
// a password) is refused before anything is sent. Data connections go to the server that the control connection
// reached, whatever address its passive reply names. A reply has its time limit as a whole, and a reply line longer
// than a server could mean is refused when it gets that long. Every wait asks the task along the way, so a progress
// window stays alive and a cancel ends it within a second.

namespace vesk {

/// What the server's FEAT reply offers, kept in the control connection's FtpFeatures.
enum class FtpFeature : uint32_t {
    Known = 0x1,  // FEAT was answered.
    Size = 0x2,   // Also assumed when FEAT fails.
    Mdtm = 0x4,
    MlstModify = 0x10,
    MlstSize = 0x20,
    MlstType = 0x40,
    Mlsd = 0x100,
    Mfmt = 0x800,
    Utf8 = 0x1000,
};

struct FtpReply {
    int code = 0;
    ByteString text;  // After the code and its separator.
};

struct FtpListEntry {
    ByteString name;
    ByteString owner;
    ByteString group;
    ByteString permissions;
    uint64_t size = 0;
    bool isFolder = false;
    bool isLink = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool hasDate = false;
    bool hasTime = false;
};

/// One upload's conversation over a control connection that its caller owns: Login, ChangeFolder, UploadFile.
class FtpClient {
public:
    /// During an upload a NOOP keeps the control connection alive once that long has passed. A reply may take up to
    /// replyLimitMs; the shorter waits for late replies never take longer.
    explicit FtpClient(NetSocket& control, DWORD keepAliveIntervalMs = 30'000, DWORD replyLimitMs = 60'000)
        : control_(control), keepAliveIntervalMs_(keepAliveIntervalMs), replyLimitMs_(replyLimitMs) {}

    /// "host" or "host:port" (port 21 by default).
    [[nodiscard]] TaskResult Login(TaskContext& task, std::wstring_view server, std::wstring_view user,
                                   std::wstring_view password);
    [[nodiscard]] TaskResult ChangeFolder(TaskContext& task, std::wstring_view folder);
    /// Stores the file under that name. A cancel sends ABOR so that the server stops; a file that cannot be read
    /// whole, a connection that breaks, or a final reply that refuses the file fails, and so does a final reply that
    /// does not come.
    [[nodiscard]] TaskResult UploadFile(TaskContext& task, const WideString& localPath, std::wstring_view remoteName);
    /// Whether the last upload failed because the server never confirmed it, the whole file having gone.
    bool UploadUnconfirmed() const { return unconfirmed_; }
    /// Through MLST, SIZE or a listing; 0 for a file that MLST says is not there.
    [[nodiscard]] TaskResult GetRemoteSize(TaskContext& task, std::wstring_view remoteName, uint64_t& size);
    /// FEAT, once per login.
    void QueryFeatures(TaskContext& task);
    bool Has(FtpFeature feature) const { return (control_.FtpFeatures() & static_cast<uint32_t>(feature)) != 0; }

    [[nodiscard]] TaskResult ReadReply(TaskContext& task, DWORD limitMs, FtpReply& reply);
    /// Sends and reads the reply: Done for 200 to 399, 125 and 150; Failed for other codes.
    [[nodiscard]] TaskResult SendCommand(TaskContext& task, std::string_view command, FtpReply* reply = nullptr);
    /// The data address of a PASV reply, "a.b.c.d:port".
    [[nodiscard]] TaskResult EnterPassive(TaskContext& task, ByteString& address);
    /// A command's reply, every line of it.
    [[nodiscard]] TaskResult CollectReply(TaskContext& task, std::string_view command, std::vector<ByteString>& lines);
    /// A listing command over a passive data connection; its non-empty lines.
    [[nodiscard]] TaskResult ListToLines(TaskContext& task, std::string_view command, std::vector<ByteString>& lines);

private:
    /// One line without its line end, within what is left of a limit that began at started.
    TaskResult ReadReplyLine(TaskContext& task, DWORD started, DWORD limitMs, ByteString& line);
    /// Reads and forgets the reply that a cancelled command is still owed, so that the next command is not confused
    /// by it; a cancel ends this wait too, a moment later.
    void DrainReply(TaskContext& task);
    TaskResult OpenDataConnection(TaskContext& task, NetSocket& data);
    TaskResult StartStore(TaskContext& task, NetSocket& data, const ByteString& name);
    TaskResult Abort(TaskContext& task);
    TaskResult ReadFinalReply(TaskContext& task, bool keepAlivePending, FtpReply& reply);
    void SetRemoteTime(TaskContext& task, const WideString& localPath, const ByteString& name);

    NetSocket& control_;
    DWORD keepAliveIntervalMs_;
    DWORD replyLimitMs_;
    uint32_t peer_ = 0;  // The control connection's server, in network order; 0 before a login.
    bool unconfirmed_ = false;
};

/// "(a,b,c,d,p1,p2)" of a 227 reply as "a.b.c.d:port"; nothing when a number is missing.
std::optional<ByteString> ParsePassiveAddress(std::string_view text);
/// A line of a Unix or DOS listing; nothing when neither layout fits.
std::optional<FtpListEntry> ParseFtpListLine(std::string_view line);

}  // namespace vesk
