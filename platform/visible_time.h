// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clock.h"

#include <algorithm>
#include <optional>

namespace platform {

// The page's time: the browser's clock less every span in which the page was
// hidden (another tab, a minimised browser, a locked iPad), so that the
// exercise stands still while nobody sees it and goes on where it stood.
class VisibleTime {
public:
    // The page hid or showed at `at`; a second hide keeps the first.
    void setHidden(bool hidden, Duration at)
    {
        if (hidden && !m_hiddenSince)
            m_hiddenSince = at;
        if (!hidden && m_hiddenSince) {
            m_hiddenTotal += std::max(at - *m_hiddenSince, Duration{0});
            m_hiddenSince.reset();
        }
    }
    [[nodiscard]] bool isHidden() const { return m_hiddenSince.has_value(); }

    // The page's time at the browser's moment `at`; while hidden, the moment it hid.
    [[nodiscard]] Duration fromBrowser(Duration at) const
    {
        return (m_hiddenSince ? std::min(at, *m_hiddenSince) : at) - m_hiddenTotal;
    }

private:
    std::optional<Duration> m_hiddenSince;
    Duration m_hiddenTotal{0};
};

} // namespace platform
