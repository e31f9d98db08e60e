// What the playback DC of a print-processor job did, as the spool API
// traces it: the sheets with the pages played on them, the placements, the
// DC resets and the texts; and the page-exception records a job carries.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emf_fixture.h"
#include "printproc/job_data.h"

namespace proctest {

struct Played {
  DWORD page;
  RECT document, border, clip;
  XFORM world;
  int copies;  // the DC's copies when the page was played
  SHORT source;  // the DC's tray then
  DEVMODEW devmode;  // the public part of the DC's last reset
};

// The playback DC's pages, placements and resets while it lives; the
// application's recording DC is left out.
class PlaybackTrace {
 public:
  // `halfWidth`: each played page is marked l or r by the half of the
  // sheet its centre lands in; `announce`: the second pass of a manual
  // duplex job is marked M where the render plug-in hears of it.
  explicit PlaybackTrace(std::function<void(DWORD page)> onPlay = nullptr, double halfWidth = 0,
                         bool announce = false)
      : onPlay_(std::move(onPlay)), halfWidth_(halfWidth), announce_(announce) {
    platform::SetGdiTrace([this](const platform::GdiTraceEntry& e) {
      std::function<void(DWORD)> hook;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (e.kind == platform::GdiTraceEntry::PlayPage || e.kind == platform::GdiTraceEntry::ResetDc)
          playback_ = e.dc;
        if (e.dc != playback_ && e.kind != platform::GdiTraceEntry::ResetDc) {
          // Pages of the playback DC that come before its first placement
          // (blank pages, covers) are kept apart until it is known.
          if (e.kind == platform::GdiTraceEntry::StartPage || e.kind == platform::GdiTraceEntry::EndPage)
            pending_[e.dc] += e.kind == platform::GdiTraceEntry::StartPage ? "[" : "]";
          return;
        }
        switch (e.kind) {
          case platform::GdiTraceEntry::PlayPage:
            if (!pending_[e.dc].empty()) events_ += pending_[e.dc], pending_[e.dc].clear();
            played_.push_back({e.page, e.document, e.border, e.clip, e.world, copies_, source_, last_});
            events_ += std::to_string(e.page);
            if (halfWidth_ > 0) {
              const double cx = (e.document.left + e.document.right) / 2.0, cy = (e.document.top + e.document.bottom) / 2.0;
              events_ += cx * e.world.eM11 + cy * e.world.eM21 + e.world.eDx < halfWidth_ ? "l" : "r";
            }
            hook = onPlay_;
            break;
          case platform::GdiTraceEntry::Text:
            texts_.push_back(platform::ToUtf8(e.text));
            runs_.push_back({platform::ToUtf8(e.text), platform::ToUtf8(e.face), e.fontHeight, e.escapement, e.x, e.y});
            break;
          case platform::GdiTraceEntry::Image: images_.push_back({e.document, played_.size()}); break;
          case platform::GdiTraceEntry::Escape:
            // The page value the render plug-in hears.
            if (e.escape == 3906) events_ += "v" + std::to_string(proctest::U32(e.input, 0));
            if (announce_ && e.escape == 3882 && proctest::U32(e.input, 40) == 1) events_ += "M";
            escapes_.push_back({e.escape, e.input, played_.size()});
            break;
          case platform::GdiTraceEntry::StartPage: events_ += "["; break;
          case platform::GdiTraceEntry::EndPage: events_ += "]"; break;
          case platform::GdiTraceEntry::ResetDc: {
            if (!pending_[e.dc].empty()) events_ += pending_[e.dc], pending_[e.dc].clear();
            DEVMODEW dm{};
            std::memcpy(&dm, e.devmode.data(), std::min(e.devmode.size(), sizeof dm));
            copies_ = dm.dmCopies;
            source_ = dm.dmDefaultSource;
            last_ = dm;
            resets_.push_back(dm);
            if (!played_.empty()) events_ += "R";
            break;
          }
          default: break;
        }
      }
      if (hook) hook(e.page);
    });
  }
  ~PlaybackTrace() { platform::SetGdiTrace(nullptr); }
  std::vector<Played> Placements() {
    std::lock_guard<std::mutex> lock(m_);
    return played_;
  }
  // "[1]" a sheet with page 1, "[]" a blank page, "R" a reset after the
  // first page was played, "v8" a page value sent.
  std::string Events() {
    std::lock_guard<std::mutex> lock(m_);
    return events_;
  }
  std::vector<DEVMODEW> Resets() {
    std::lock_guard<std::mutex> lock(m_);
    return resets_;
  }
  struct Sent {
    int code;
    std::vector<BYTE> input;
    size_t afterPlays;  // the pages played before it
  };
  // The escapes of the playback DC once it is known.
  std::vector<Sent> Escapes() {
    std::lock_guard<std::mutex> lock(m_);
    return escapes_;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_);
    return texts_;
  }
  // Texts with the font they were drawn in and their reference point.
  struct Run {
    std::string text, face;
    LONG height, escapement, x, y;
  };
  std::vector<Run> Runs() {
    std::lock_guard<std::mutex> lock(m_);
    return runs_;
  }
  // Pictures drawn on the playback DC: where, and after how many pages.
  struct Picture {
    RECT rect;
    size_t afterPlays;
  };
  std::vector<Picture> Images() {
    std::lock_guard<std::mutex> lock(m_);
    return images_;
  }

 private:
  std::mutex m_;
  std::function<void(DWORD)> onPlay_;
  HDC playback_ = nullptr;
  std::map<HDC, std::string> pending_;
  std::vector<Played> played_;
  std::string events_;
  std::vector<DEVMODEW> resets_;
  std::vector<std::string> texts_;
  std::vector<Run> runs_;
  std::vector<Picture> images_;
  std::vector<Sent> escapes_;
  int copies_ = 0;
  SHORT source_ = 0;
  DEVMODEW last_{};
  double halfWidth_ = 0;
  bool announce_ = false;
};

// The page-exception list as the render plug-in hands it over: 30 records
// of 120 bytes (page list text, media, tray, kind, sub-kind).
struct ExceptionRecord {
  std::u16string pages;
  DWORD media, tray, kind, sub;
};
inline std::function<void(tovproc::CData&)> Exceptions(std::vector<ExceptionRecord> records, bool duplex) {
  return [=](tovproc::CData& d) {
    std::vector<BYTE> t(30 * 120, 0);
    for (size_t i = 0; i < records.size(); ++i) {
      JXBlock r(t.data() + i * 120, 120);
      r.SetText(0, 50, records[i].pages);
      r.SetU32(100, records[i].media);
      r.SetU32(104, records[i].tray);
      r.SetU32(108, records[i].kind);
      r.SetU32(112, records[i].sub);
    }
    d.insertion.SetPageCount(d.pageCount);
    d.insertion.Load(t.data());
    d.jobDevmode->dmMediaType = 1;
    if (duplex) d.duplex = 1;
  };
}


}  // namespace proctest
