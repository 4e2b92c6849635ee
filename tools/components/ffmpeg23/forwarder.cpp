// A library under the component's own name that hands every entry point on to the FFmpeg library it stands for.
// The reference below makes the system load that library beside it, from the same folder, so that each entry point
// resolves into the one copy that the other libraries use too.
extern "C" unsigned FORWARDED_VERSION();

extern "C" __attribute__((used)) unsigned (*const ForwardedLibraryVersion)() = &FORWARDED_VERSION;
