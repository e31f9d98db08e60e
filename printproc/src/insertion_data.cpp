#include "printproc/insertion_data.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/escape_records.h"
#include "settings/devmode/private_devmode.h"

namespace tovproc {

namespace {

constexpr size_t kRecordSize = JobInfo::PageExceptionSize;
constexpr size_t kRecords = JobInfo::PageExceptionCount;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool StartsNoCase(const std::u16string& text, const char16_t* word) {
  size_t n = std::char_traits<char16_t>::length(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(text[i]) != Upper(word[i])) return false;
  return true;
}

// A decimal number after leading blanks; anything else reads as 0.
DWORD Number(const std::u16string& piece) {
  size_t i = 0;
  while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t')) ++i;
  uint64_t v = 0;
  for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
    v = v * 10 + (piece[i] - u'0');
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(v);
}

}  // namespace

void ResetPageExceptionTable(BYTE* table) {
  for (size_t i = 0; i < kRecords; ++i) {
    BYTE* r = table + i * kRecordSize;
    std::memset(r + PageException::Text, 0, PageException::TextChars * 2);
    std::memset(r + PageException::Media, 0, 16);
  }
}

// ---- CSLList ----

CSLList::~CSLList() {
  while (head_) {
    CSLListIterator it(*this);
    Remove(it);
  }
}

int CSLList::InsertBefore(CSLListIterator& it, void* data) {
  Node* n = new (std::nothrow) Node{data, nullptr, nullptr};
  if (!n) return 0;
  Node* at = it.node_;
  if (!head_) {
    head_ = tail_ = n;
    it.node_ = n;
    it.index_ = 0;
  } else {
    if (!at) at = head_;
    n->next = at;
    n->previous = at->previous;
    if (at->previous) at->previous->next = n;
    else head_ = n;
    at->previous = n;
    if (it.index_ >= 0) ++it.index_;
  }
  ++count_;
  return 1;
}

int CSLList::InsertAfter(CSLListIterator& it, void* data) {
  Node* n = new (std::nothrow) Node{data, nullptr, nullptr};
  if (!n) return 0;
  Node* at = it.node_;
  if (!head_) {
    head_ = tail_ = n;
    it.node_ = n;
    it.index_ = 0;
  } else {
    if (!at) at = tail_;
    n->previous = at;
    n->next = at->next;
    if (at->next) at->next->previous = n;
    else tail_ = n;
    at->next = n;
  }
  ++count_;
  return 1;
}

void CSLList::Remove(CSLListIterator& it) {
  Node* n = it.node_;
  if (!n) return;
  if (n->previous) n->previous->next = n->next;
  else head_ = n->next;
  if (n->next) n->next->previous = n->previous;
  else tail_ = n->previous;
  if (n->next) {
    it.node_ = n->next;
  } else {
    it.node_ = n->previous;
    it.index_ = n->previous ? it.index_ - 1 : -1;
  }
  delete n;
  --count_;
}

void CSLListIterator::Next() {
  if (!node_) return;
  node_ = node_->next;
  index_ = node_ ? index_ + 1 : -1;
}

// ---- CInsertionData ----

CInsertionData::~CInsertionData() { FreeChapters(); }

void CInsertionData::FreeChapters() {
  for (CSLList::Node* n = chapters_.Head(); n; n = n->next) delete static_cast<ChapterMark*>(n->data);
  while (chapters_.Count()) {
    CSLListIterator it(chapters_);
    chapters_.Remove(it);
  }
}

void CInsertionData::Reset() {
  std::fill(entries_.begin(), entries_.end(), PageEntry{});
  front_ = back_ = first_ = last_ = CoverEntry{};
}

void CInsertionData::Load(const BYTE* table) {
  entries_.clear();
  FreeChapters();
  exceptions_ = false;
  try {
    entries_.assign(pageCount_, PageEntry{});
  } catch (const std::bad_alloc&) {
    entries_.clear();  // no entries: every per-page look-up answers 0
  }
  Reset();
  if (!table) return;
  for (size_t i = 0; i < kRecords; ++i) {
    const BYTE* r = table + i * kRecordSize;
    JXConstBlock rec(r, kRecordSize);
    const DWORD kind = rec.U32(PageException::Kind), sub = rec.U32(PageException::SubKind);
    if (kind == kExceptionCover || (kind == kExceptionOtherMedia && (sub == 8 || sub == 16)))
      ApplyDirectRecord(r);
    else
      ApplyPageText(r);
  }
}

void CInsertionData::ApplyDirectRecord(const BYTE* record) {
  JXConstBlock rec(record, kRecordSize);
  const DWORD kind = rec.U32(PageException::Kind), sub = rec.U32(PageException::SubKind);
  const DWORD media = rec.U32(PageException::Media), tray = rec.U32(PageException::Tray);
  if (kind == kExceptionCover) {
    // The sub-kind names the covers: 1 front, 2 back, 4 both.
    if (sub & (1 | 4)) front_ = CoverEntry{media, tray, kExceptionCover, 1};
    if (sub & (2 | 4)) back_ = CoverEntry{media, tray, kExceptionCover, 2};
  } else if (kind == kExceptionOtherMedia) {
    if (sub == 8) first_ = CoverEntry{media, tray, 0, 4};
    else if (sub == 16) last_ = CoverEntry{media, tray, 0, 4};
    else return;
    exceptions_ = true;
  }
}

void CInsertionData::ApplyPageText(const BYTE* record) {
  JXConstBlock rec(record, kRecordSize);
  const DWORD kind = rec.U32(PageException::Kind);
  if (kind == 0) return;
  const std::u16string text = rec.Text(PageException::Text, PageException::TextChars);
  if (text.empty()) return;
  const DWORD media = rec.U32(PageException::Media), tray = rec.U32(PageException::Tray);
  if (StartsNoCase(text, u"First") || StartsNoCase(text, u"Last")) {
    if (kind == kExceptionOtherMedia && pageCount_ != 0) {
      (StartsNoCase(text, u"First") ? first_ : last_) = CoverEntry{media, tray, 0, 4};
      exceptions_ = true;
    }
    return;
  }
  // Pieces between commas, each a number or a range a-b (either way round).
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string piece = text.substr(start, end - start);
    const size_t dash = piece.find(u'-');
    if (dash == std::u16string::npos) {
      const DWORD p = Number(piece);
      if (p >= 1 && p <= pageCount_) ApplyToPage(p, record);
    } else {
      DWORD a = Number(piece.substr(0, dash)), b = Number(piece.substr(dash + 1));
      if (a > b) std::swap(a, b);
      if (a != 0 && a != b)
        for (DWORD p = a; p <= b && p <= pageCount_; ++p) ApplyToPage(p, record);
    }
    start = end + 1;
  }
}

void CInsertionData::ApplyToPage(DWORD page, const BYTE* record) {
  if (page < 1 || page > pageCount_ || entries_.empty()) return;
  JXConstBlock rec(record, kRecordSize);
  const DWORD kind = rec.U32(PageException::Kind), sub = rec.U32(PageException::SubKind);
  const DWORD media = rec.U32(PageException::Media), tray = rec.U32(PageException::Tray);
  PageEntry& e = entries_[page - 1];
  switch (kind) {
    case kExceptionInserted:
      e.insertedMedia = media;
      e.insertedTray = tray;
      e.flags |= 2;
      exceptions_ = true;
      break;
    case kExceptionOtherMedia:
      e.otherMedia = media;
      e.otherTray = tray;
      e.flags |= 4;
      exceptions_ = true;
      break;
    case kExceptionChapter: {
      if (sub != kChapterOdd && sub != kChapterEven) return;
      e.flags |= 1;
      e.chapterKind = sub;
      exceptions_ = true;
      CSLListIterator it(chapters_);
      for (; !it.AtEnd(); it.Next()) {
        auto* mark = static_cast<ChapterMark*>(it.Data());
        if (mark->page == page) {
          mark->subKind = sub;
          return;
        }
        if (mark->page > page) break;
      }
      auto* mark = new (std::nothrow) ChapterMark{page, sub};
      if (!mark) return;
      // Past the last mark (it.AtEnd()) the new one goes after the tail.
      const int ok = it.AtEnd() ? chapters_.InsertAfter(it, mark) : chapters_.InsertBefore(it, mark);
      if (!ok) delete mark;
      break;
    }
    default:
      break;
  }
}

void CInsertionData::MergeCoversForBooklet() {
  if (!HasFrontCover() && HasBackCover()) {
    front_ = back_;
    front_.flags = 1;
  }
  back_ = CoverEntry{};
}

BOOL CInsertionData::GetFirstPageMedia(MediaChoice* out) const {
  if (first_.flags) {
    *out = {first_.media, first_.tray};
    return TRUE;
  }
  const PageEntry* e = Entry(1);
  if (e && (e->flags & 4)) {
    *out = {e->otherMedia, e->otherTray};
    return TRUE;
  }
  return FALSE;
}

BOOL CInsertionData::GetLastPageMedia(MediaChoice* out) const {
  if (last_.flags) {
    *out = {last_.media, last_.tray};
    return TRUE;
  }
  const PageEntry* e = Entry(pageCount_);
  if (e && (e->flags & 4)) {
    *out = {e->otherMedia, e->otherTray};
    return TRUE;
  }
  return FALSE;
}

BOOL CInsertionData::GetPageMedia(DWORD page, MediaChoice* out) const {
  if (page == 0 || page > pageCount_) return FALSE;
  if (page == 1 && first_.flags) return GetFirstPageMedia(out);
  if (page == pageCount_ && last_.flags) return GetLastPageMedia(out);
  const PageEntry* e = Entry(page);
  if (e && (e->flags & 4)) {
    *out = {e->otherMedia, e->otherTray};
    return TRUE;
  }
  return FALSE;
}

DWORD CInsertionData::GetChapterKind(DWORD page) const {
  const PageEntry* e = Entry(page);
  if (!e) return 0;
  return (e->chapterKind & 0x40) ? 0x40 : (e->chapterKind & 0x80);
}

std::vector<ChapterMark> CInsertionData::ChapterList() const {
  std::vector<ChapterMark> out;
  for (CSLList::Node* n = chapters_.Head(); n; n = n->next) out.push_back(*static_cast<ChapterMark*>(n->data));
  return out;
}

}  // namespace tovproc
