// Stands in for a mail program's Simple MAPI library. Each message is appended as one line to the file that the
// environment variable VARNELO_MAPI_RECORD names: "name|address|subject|body|path>file;..." with line ends of the
// body written as "\n". A recipient whose name starts with "abort" is refused as by the user, one that starts
// with "fail" fails.

#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Text(const char* text) {
    std::string out;
    for (const char* at = text ? text : ""; *at; ++at) {
        if (*at == '\r') {
            continue;
        }
        out += *at == '\n' ? std::string("\\n") : std::string(1, *at);
    }
    return out;
}

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS, ULONG) {
    if (!message || message->nRecipCount != 1) {
        return MAPI_E_FAILURE;
    }
    const MapiRecipDesc& recipient = message->lpRecips[0];
    std::string line = Text(recipient.lpszName) + "|" + Text(recipient.lpszAddress) + "|" + Text(message->lpszSubject) +
                       "|" + Text(message->lpszNoteText) + "|";
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        line += Text(message->lpFiles[i].lpszPathName) + ">" + Text(message->lpFiles[i].lpszFileName) + ";";
    }
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VARNELO_MAPI_RECORD", path, MAX_PATH) > 0) {
        if (FILE* file = std::fopen(path, "ab")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
    const char* name = recipient.lpszName ? recipient.lpszName : "";
    if (std::strncmp(name, "abort", 5) == 0) {
        return MAPI_USER_ABORT;
    }
    return std::strncmp(name, "fail", 4) == 0 ? MAPI_E_FAILURE : SUCCESS_SUCCESS;
}
