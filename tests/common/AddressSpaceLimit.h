#pragma once
// Runs a piece of a test with little address space left, so that a large allocation fails as
// it does on a computer out of memory: malloc gives null and QImage a null picture. Pictures
// made before the limit and never written to cost address space only, not memory.

#include "ProcStatus.h"

#include <sys/resource.h>

class TAddressSpaceLimit {
public:
    // Leaves `headroom` bytes of address space beyond what the process holds now; the old limit
    // comes back when the object goes.
    explicit TAddressSpaceLimit(qint64 headroom)
    {
        const qint64 used = ProcStatusBytes("VmSize:");
        if (used <= 0 || getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit tight = m_old;
        tight.rlim_cur = rlim_t(used + headroom);
        if (m_old.rlim_cur != RLIM_INFINITY && tight.rlim_cur >= m_old.rlim_cur)
            return;
        m_active = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~TAddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_old);
    }
    TAddressSpaceLimit(const TAddressSpaceLimit &) = delete;
    TAddressSpaceLimit &operator=(const TAddressSpaceLimit &) = delete;

    bool active() const { return m_active; }

    // The address sanitizer reserves terabytes of address space for itself: under it no limit
    // can be set that leaves the program room to run.
    static constexpr bool possible()
    {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

private:
    rlimit m_old{};
    bool m_active = false;
};
