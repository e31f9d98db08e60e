// The device-I/O test of a directly connected device.
#pragma once

// Whether the device of the queue answers through the device-I/O server:
// the server is opened by the queue's name and accepts the community and
// options the page's requests use.
bool DeviceAnswersThroughDeviceIo(const char16_t* printerName);
