// Device I/O control: requests sent to a device a driver opened by its
// interface path.
#pragma once
#include <cstddef>

#include "win32/base.h"
#include "win32/files.h"

// A SCSI command whose data moves directly from and to the caller's buffer.
#define IOCTL_SCSI_PASS_THROUGH_DIRECT 0x0004D014u
#define SCSI_IOCTL_DATA_OUT 0
#define SCSI_IOCTL_DATA_IN 1
#define SCSI_IOCTL_DATA_UNSPECIFIED 2

// The request of IOCTL_SCSI_PASS_THROUGH_DIRECT in the native layout; the
// sense data follows at SenseInfoOffset in the same buffer.
typedef struct _SCSI_PASS_THROUGH_DIRECT {
  USHORT Length;
  UCHAR ScsiStatus;
  UCHAR PathId;
  UCHAR TargetId;
  UCHAR Lun;
  UCHAR CdbLength;
  UCHAR SenseInfoLength;
  UCHAR DataIn;
  ULONG DataTransferLength;
  ULONG TimeOutValue;
  PVOID DataBuffer;
  ULONG SenseInfoOffset;
  UCHAR Cdb[16];
} SCSI_PASS_THROUGH_DIRECT, *PSCSI_PASS_THROUGH_DIRECT;

// Sends a control code to a device handle (synchronous: lpOverlapped must be
// null). Handles of files and pipes answer ERROR_INVALID_FUNCTION, as does a
// code the device does not know.
WINBASEAPI BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                       LPOVERLAPPED lpOverlapped);
