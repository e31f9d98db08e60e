// Device settings sent as a small RAW job: management requests wrapped in the
// PCL transfer-data escape (ESC & b n W), and the sender of such a job.
#pragma once
#include <cstdint>

// Appends the requests of a kind (101, 102: the one setting with 100 or 200;
// 103, 104: values[1..] to three settings and the common one; 105, 112:
// values[0..] to four settings) at *cursor, at most four. 1 when every
// request was written; a request that does not fit leaves the cursor where it
// was and answers 0 (the requests before it stay).
int AppendPmlRequests(int kind, const int32_t* values, int count, uint8_t** cursor, uint8_t* end);

// One request: the identifier (a length byte, then one byte a component),
// the value type (1 unsigned, 2 signed) and the value in its shortest
// big-endian form. 1 when written.
int AppendPmlRequest(const uint8_t* oid, int type, int32_t value, uint8_t** cursor, uint8_t* end);

// Sends [start, end) as one RAW job of the queue ("Printer Service" without
// a document name). 1 when every byte was written.
int SendRawJob(const char16_t* printerName, const uint8_t* start, const uint8_t* end, const char16_t* documentName);
