// The job's page exceptions (covers, first and last page media, pages on
// other media, inserted blank pages, chapter starts) as per-page look-ups,
// built from the 30 records the render plug-in hands over in the job
// description.
#pragma once

#include <vector>

#include "win32/base.h"

namespace tovproc {

inline constexpr DWORD kExceptionChapter = 1;
inline constexpr DWORD kExceptionInserted = 2;
inline constexpr DWORD kExceptionOtherMedia = 4;
inline constexpr DWORD kExceptionCover = 8;
inline constexpr DWORD kChapterOdd = 64;    // starts on a right-hand page
inline constexpr DWORD kChapterEven = 128;  // starts on a left-hand page

// Page-exception record fields, by offset in one 120-byte record.
namespace PageException {
inline constexpr size_t Text = 0;  // 50 wide characters
inline constexpr size_t TextChars = 50;
inline constexpr size_t Media = 100;
inline constexpr size_t Tray = 104;
inline constexpr size_t Kind = 108;
inline constexpr size_t SubKind = 112;
inline constexpr size_t ExtraSheet = 116;
}  // namespace PageException

// Empties every record's text and its four words at 100-115; the
// extra-sheet word stays.
void ResetPageExceptionTable(BYTE* table);

// A list linked both ways, holding pointers it owns as opaque data.
class CSLListIterator;
class CSLList {
 public:
  struct Node {
    void* data;
    Node* previous;
    Node* next;
  };
  CSLList() = default;
  CSLList(const CSLList&) = delete;
  CSLList& operator=(const CSLList&) = delete;
  virtual ~CSLList();
  // 0 (and nothing changed) when no node can be made.
  int InsertBefore(CSLListIterator& it, void* data);
  int InsertAfter(CSLListIterator& it, void* data);
  void Remove(CSLListIterator& it);
  int Count() const { return count_; }
  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
  friend class CSLListIterator;
};

class CSLListIterator {
 public:
  explicit CSLListIterator(CSLList& list) : list_(&list), node_(list.head_), index_(list.head_ ? 0 : -1) {}
  virtual ~CSLListIterator() = default;
  void Next();
  bool AtEnd() const { return node_ == nullptr; }
  void* Data() const { return node_ ? node_->data : nullptr; }
  CSLList::Node* NodeAt() const { return node_; }
  int Index() const { return index_; }

 private:
  CSLList* list_;
  CSLList::Node* node_;
  int index_;
  friend class CSLList;
};

struct ChapterMark {
  DWORD page;
  DWORD subKind;
};

struct MediaChoice {
  DWORD media = 0;
  DWORD tray = 0;
};

class CInsertionData {
 public:
  struct PageEntry {
    DWORD insertedMedia, otherMedia, insertedTray, otherTray, flags, chapterKind;
  };
  struct CoverEntry {
    DWORD media, tray, kind, flags;
  };

  CInsertionData() = default;
  CInsertionData(const CInsertionData&) = delete;
  CInsertionData& operator=(const CInsertionData&) = delete;
  virtual ~CInsertionData();

  void SetPageCount(DWORD pages) { pageCount_ = pages; }
  DWORD PageCount() const { return pageCount_; }
  // Rebuilds every look-up from the 30 records of `table`.
  void Load(const BYTE* table);
  void Reset();
  void ApplyDirectRecord(const BYTE* record);
  void ApplyPageText(const BYTE* record);
  void ApplyToPage(DWORD page, const BYTE* record);
  // A booklet has one cover: a lone back cover becomes the front one.
  void MergeCoversForBooklet();

  BOOL GetFirstPageMedia(MediaChoice* out) const;
  BOOL GetLastPageMedia(MediaChoice* out) const;
  BOOL GetPageMedia(DWORD page, MediaChoice* out) const;
  DWORD GetChapterKind(DWORD page) const;

  const PageEntry* Entry(DWORD page) const {
    return page >= 1 && page <= entries_.size() ? &entries_[page - 1] : nullptr;
  }
  const CoverEntry& FrontCover() const { return front_; }
  const CoverEntry& BackCover() const { return back_; }
  bool HasFrontCover() const { return front_.flags != 0; }
  bool HasBackCover() const { return back_.flags != 0; }
  bool ExceptionsPresent() const { return exceptions_; }
  CSLList& Chapters() { return chapters_; }
  // The chapter marks in list order.
  std::vector<ChapterMark> ChapterList() const;

 private:
  void FreeChapters();
  DWORD pageCount_ = 0;
  std::vector<PageEntry> entries_;
  CoverEntry front_{}, back_{};
  CoverEntry first_{}, last_{};  // kind unused
  CSLList chapters_;
  bool exceptions_ = false;
};

}  // namespace tovproc
