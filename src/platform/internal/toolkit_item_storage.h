#pragma once
// Storage for tree items that the tree model and the queue share: a table by item number in pages,
// and texts in blocks. Items are numbered densely across the process, so a page holds many of a
// tree's items, and the table of pages stays small: nothing is allocated per item and nothing ever
// rehashes a table of tens of thousands. What is stored never moves. Calls nothing of the toolkit.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/toolkit.h"

namespace toolkit_gtk {

// A value per item number, value-initialised until set.
template <typename Slot>
class ItemPages {
public:
    // The item's slot; nullptr when no item of its page has been set.
    const Slot* Find(TreeItem item) const {
        auto page = m_pages.find(item / PageSize);
        return page == m_pages.end() ? nullptr : &(*page->second)[item % PageSize];
    }

    // The item's slot, made when missing.
    Slot& At(TreeItem item) {
        std::unique_ptr<Page>& page = m_pages[item / PageSize];
        if (!page) {
            page = std::make_unique<Page>();
        }
        return (*page)[item % PageSize];
    }

private:
    static constexpr TreeItem PageSize = 1024;
    using Page = std::array<Slot, PageSize>;
    std::unordered_map<TreeItem, std::unique_ptr<Page>> m_pages;
};

// Texts, each followed by a zero byte, in blocks that never move.
class TextBlocks {
public:
    // A copy of the text, which stays where it is while the blocks live.
    const char* Add(std::string_view text) {
        const std::size_t size = text.size() + 1;
        if (m_blocks.empty() || m_used + size > m_blockSize) {
            m_blockSize = std::max(BlockSize, size);
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_blockSize));
            m_used = 0;
        }
        char* stored = m_blocks.back().get() + m_used;
        std::memcpy(stored, text.data(), text.size());
        stored[text.size()] = '\0';
        m_used += size;
        return stored;
    }

private:
    static constexpr std::size_t BlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0;
    std::size_t m_used = 0;
};

}  // namespace toolkit_gtk
