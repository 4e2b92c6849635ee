#pragma once

#include <span>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/gen/usage_summary.h"

namespace vesk {

/// A reason for removing the program that the feedback page offers, with the texts that go with it. A reason with a
/// side text asks for no comment and points at the maker's home page instead.
struct UninstallReason {
    int code;
    std::wstring_view key;
    std::wstring_view listText;
    std::wstring_view label;
    std::wstring_view prompt;
    std::wstring_view sideText;
};

/// In the order of the list.
std::span<const UninstallReason> UninstallReasons();

/// Whether the build names a server for the report; without one the feedback page is not shown.
bool CanSendUninstallReport();

/// The comment as the report's "text" carries it after the reason: percent-encoded UTF-8, followed by the last
/// recorded failure when the comment is empty, or when there is room for it within 300 bytes.
ByteString UninstallCommentPart(std::wstring_view comment, std::wstring_view lastFailed,
                                std::wstring_view lastFailedReason);

/// The form that tells the maker why the program goes, at most 8,194 bytes. Every value is percent-encoded; the
/// usage summary adds fields of its own after the installation date.
ByteString BuildUninstallReport(std::wstring_view reasonKey, std::wstring_view comment, const IndexDraw& draw);

/// Posts the report over plain HTTP; nothing without a report server. The answer is not read, and a failure is
/// silent.
void SendUninstallReport(TaskContext& task, std::wstring_view reasonKey, std::wstring_view comment);

/// The name of the antivirus program that the system's security centre knows as active; empty when none is known.
WideString QueryAntivirusName();

}  // namespace vesk
