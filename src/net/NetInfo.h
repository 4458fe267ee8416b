// The sockets library's life: started when the network information object is created and
// ended when it is deleted; and the texts of the library's error codes.
#pragma once
#include <cstdint>

class CNetInfo {
public:
    CNetInfo();
    ~CNetInfo();
    CNetInfo(const CNetInfo&) = delete;
    CNetInfo& operator=(const CNetInfo&) = delete;

    // Starts are counted: the library stays usable until the last one has ended.
    static bool IsStarted() { return startCount_ > 0; }

    // This host's IPv4 address (host order): the first address of the host's own name,
    // looked up once per process (a lookup may be slow and the answer does not change while
    // the client runs); 0 when the lookup fails.
    static uint32_t LocalAddress();

    // The fixed text of a sockets-library error code ("UNKNOWN ERROR." for other codes).
    static const char* ErrorText(int code);
    // Writes the text of a code to the debugger output.
    static void ReportError(int code);

private:
    static inline int startCount_ = 0;
};
