// The name a queue of this driver on a USB port gets when it is installed:
// the driver's model, the product word and the printer language, joined by
// blanks ("JX Office 5 ZOR PCL 6"), made unique among the machine's queues.
#pragma once
#include <string>

#include "win32/base.h"

class QueueNameProposal {
 public:
  // Opens the queue by name (the handle is this object's).
  explicit QueueNameProposal(const char16_t* queueName);
  // Uses the caller's handle (not closed here).
  QueueNameProposal(HANDLE printer, const char16_t* queueName);
  ~QueueNameProposal();
  QueueNameProposal(const QueueNameProposal&) = delete;
  QueueNameProposal& operator=(const QueueNameProposal&) = delete;

  // A name given outright, which the three parts then do not make.
  const std::u16string& proposedName() const { return proposed_; }
  const std::u16string& modelPart() const { return model_; }
  const std::u16string& productWord() const { return product_; }
  const std::u16string& languagePart() const { return language_; }
  // The three parts joined by blanks, the product word "ZOR" when none
  // fills it; empty without a model.
  std::u16string Compose() const;
  // Renames the queue (level 4) to the name, or to the name with " (2)",
  // " (3)", ... when another queue holds it already. True when the queue
  // carries that name afterwards.
  bool Apply(const std::u16string& name);

 private:
  void Read();

  std::u16string queueName_;
  HANDLE printer_ = nullptr;
  bool owned_ = false;
  std::u16string proposed_, model_, product_, language_;
};
