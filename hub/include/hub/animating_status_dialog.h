// The base of the hub's dialogs that show a busy animation while work runs:
// the ring of control 290 turns every 80 ms between StartAnimation and
// StopAnimation and shows its still picture otherwise.
#pragma once

#include "hub/quessa_dialog.h"

inline constexpr UINT_PTR kAnimationTimer = 53652022;
inline constexpr UINT kAnimationTickMs = 80;
inline constexpr UINT kStillBitmap = 0x122;
inline constexpr int kAnimationControl = 290;

class AnimatingStatusDialog : public QuessaDialog {
 public:
  using QuessaDialog::QuessaDialog;
  ~AnimatingStatusDialog() override;
  // The calling thread's priority becomes the highest until the animation
  // stops (or the dialog ends) and the animation ticks every 80 ms; nothing
  // without the control.
  virtual void StartAnimation();
  // Ends the ticks, shows the still picture again and gives the thread its
  // priority back.
  virtual void StopAnimation();
  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnTimer(UINT_PTR id, LPARAM lParam) override;

  AnimatingOwnerDrawBitmap* animation() const { return m_animation; }
  // Whether the animation runs (between StartAnimation and StopAnimation).
  bool animating() const { return m_animating; }

 protected:
  AnimatingOwnerDrawBitmap* m_animation = nullptr;  // owned by the window's list
  HBITMAP m_still = nullptr;

 private:
  void RestorePriority();
  bool m_animating = false;
  bool m_priorityRaised = false;
  int m_savedPriority = 0;
};
