// The busy animation of the hub's status and search dialogs (see
// animating_status_dialog.h).
#include "hub/animating_status_dialog.h"

#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/threads.h"
#include "win32/user.h"

// The still picture is a shared image of the resource module: it stays
// with the module.
AnimatingStatusDialog::~AnimatingStatusDialog() = default;

void AnimatingStatusDialog::StartAnimation() {
  if (!m_animation) return;
  // The ring keeps turning while the thread is busy; the thread is the
  // caller's (an application's UI thread), so its priority goes back to
  // what it was when the animation stops.
  if (!m_priorityRaised) {
    m_savedPriority = GetThreadPriority(GetCurrentThread());
    m_priorityRaised = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST) != FALSE;
  }
  SetTimer(m_hwnd, kAnimationTimer, kAnimationTickMs, nullptr);
  m_animating = true;
}

void AnimatingStatusDialog::StopAnimation() {
  m_animating = false;
  if (m_hwnd) KillTimer(m_hwnd, kAnimationTimer);
  if (m_animation && m_still) m_animation->SetBitmap(m_still, false);
  RestorePriority();
}

void AnimatingStatusDialog::RestorePriority() {
  if (!m_priorityRaised) return;
  SetThreadPriority(GetCurrentThread(), m_savedPriority);
  m_priorityRaised = false;
}

BOOL AnimatingStatusDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  QPrint::ResourceLoader* loader = m_extension ? m_extension->resourceLoader() : nullptr;
  HMODULE module = loader ? loader->module() : nullptr;
  if (module)
    m_still = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(kStillBitmap), IMAGE_BITMAP, 0, 0, LR_SHARED));
  if (HWND control = GetDlgItem(m_hwnd, kAnimationControl)) {
    auto* animation = new AnimatingOwnerDrawBitmap(control, kAnimationControl);
    animation->SetTransparent(false, 0xFFFFFF);
    if (module) animation->LoadFrames(module);
    if (AttachOwnerDrawControl(control, animation)) {
      m_animation = animation;
      if (m_still) m_animation->SetBitmap(m_still, false);
    } else {
      delete animation;
    }
  }
  return QuessaDialog::OnInitDialog(wParam, lParam);
}

INT_PTR AnimatingStatusDialog::OnTimer(UINT_PTR id, LPARAM) {
  if (id != kAnimationTimer) return 0;
  if (m_animation) m_animation->NextFrame();
  return 1;
}

