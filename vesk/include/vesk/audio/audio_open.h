#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "vesk/audio/audio_format_settings.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// What the caller of an open gives it: a way to wait and to be cancelled, and at most one question or message for
/// the user. The interaction flag is the caller's, so that several opens in a row together ask or tell only once.
class AudioOpenContext : public PlainTaskContext {
public:
    /// Without a flag the user is never asked or told anything.
    AudioOpenContext(bool* mayInteract, HWND owner) : mayInteract_(mayInteract), owner_(owner) {}

    HWND Owner() const { return owner_; }
    bool MayInteract() const { return mayInteract_ && *mayInteract_; }
    /// True once, while the user may still be asked or told something.
    bool TakeInteraction();

    /// Shows the text only while the user may be told something.
    void ReportError(std::wstring_view text) final;

    /// Asks how a headerless file stores its samples, with the format dialog for that settings section; false when
    /// the user cancelled. Without a dialog, the settings stay as they are.
    virtual bool AskFormat(AudioFormatSettings& /*settings*/, std::wstring_view /*section*/) { return true; }
    /// Runs one decoding step, which a caller with a window may show under that title.
    virtual TaskResult RunTask(std::wstring_view /*title*/, const std::function<TaskResult(TaskContext&)>& work) {
        return work(*this);
    }

protected:
    /// An error message box owned by the window.
    virtual void ShowError(std::wstring_view text);

private:
    bool* mayInteract_;
    HWND owner_;
};

/// Opens any audio file that the program reads, choosing the reader by the extension: its own readers first, then
/// the decoder programs and the system's media framework, which write a temporary WAV file that goes with the stream.
/// On failure the stream says why, and the user is told once. Answers Done, Cancelled or Failed.
[[nodiscard]] TaskResult OpenAudioFile(const WideString& path, SoundStreamRef& stream, AudioOpenContext& context);

/// Tells the user the likeliest reason why the stream of that file is not good. `decodedPath` is where a decoder
/// would have written its output.
void ReportAudioOpenError(AudioOpenContext& context, const WideString& path, const SoundStreamRef& stream,
                          const WideString& decodedPath);

/// The extensions that OpenAudioFile tries a reader or decoder for, with their dots.
std::span<const std::wstring_view> GetAudioFileExtensions();

}  // namespace vesk
