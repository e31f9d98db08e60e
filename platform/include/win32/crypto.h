// Data protection (user and machine scope), Base64 conversion and the
// credential manager. Protected blobs are authenticated (AES-256-GCM); the
// machine key and each user's key live under the system root, readable by
// their owner only. Credentials are kept per user in the machine-state store.
#pragma once
#include "win32/base.h"

// ---- data protection ----
typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB, CRYPT_INTEGER_BLOB, *PCRYPT_INTEGER_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_CRED_SYNC 0x8
#define CRYPTPROTECT_AUDIT 0x10
#define CRYPTPROTECT_NO_RECOVERY 0x20
#define CRYPTPROTECT_VERIFY_PROTECTION 0x40

#define CRYPTPROTECT_PROMPT_ON_UNPROTECT 0x1
#define CRYPTPROTECT_PROMPT_ON_PROTECT 0x2

// The output blob is one LocalAlloc block (release it with LocalFree).
// Prompting is never possible here: a prompt structure asking for one fails
// with ERROR_INVALID_PARAMETER unless CRYPTPROTECT_UI_FORBIDDEN is given.
// A blob made in user scope opens only for the same user; a machine-scope
// blob opens for every user of the machine. Wrong entropy, another user's
// blob or altered bytes fail with ERROR_INVALID_DATA.
WINBASEAPI BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                                        PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct,
                                        DWORD dwFlags, DATA_BLOB* pDataOut);
// ppszDataDescr, when given, receives the description (LocalFree it).
WINBASEAPI BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                          PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct,
                                          DWORD dwFlags, DATA_BLOB* pDataOut);

// ---- Base64 ----
#define CRYPT_STRING_BASE64HEADER 0x00000000
#define CRYPT_STRING_BASE64 0x00000001
#define CRYPT_STRING_BINARY 0x00000002
#define CRYPT_STRING_BASE64REQUESTHEADER 0x00000003
#define CRYPT_STRING_HEX 0x00000004
#define CRYPT_STRING_HEXASCII 0x00000005
#define CRYPT_STRING_BASE64_ANY 0x00000006
#define CRYPT_STRING_ANY 0x00000007
#define CRYPT_STRING_HEX_ANY 0x00000008
#define CRYPT_STRING_BASE64X509CRLHEADER 0x00000009
#define CRYPT_STRING_HEXADDR 0x0000000a
#define CRYPT_STRING_HEXASCIIADDR 0x0000000b
#define CRYPT_STRING_HEXRAW 0x0000000c
#define CRYPT_STRING_STRICT 0x20000000
#define CRYPT_STRING_NOCRLF 0x40000000
#define CRYPT_STRING_NOCR 0x80000000

// Supported formats: CRYPT_STRING_BASE64 and CRYPT_STRING_BINARY (others fail
// with ERROR_INVALID_PARAMETER). Base64 text is broken into lines of 64
// characters ending CR LF unless CRYPT_STRING_NOCRLF (no breaks) or
// CRYPT_STRING_NOCR (LF only) is given. With a null string *pcchString
// receives the size needed including the terminating zero; with a buffer it
// receives the length written without the zero (ERROR_MORE_DATA when short).
WINBASEAPI BOOL WINAPI CryptBinaryToStringW(const BYTE* pbBinary, DWORD cbBinary, DWORD dwFlags, LPWSTR pszString,
                                            DWORD* pcchString);
WINBASEAPI BOOL WINAPI CryptBinaryToStringA(const BYTE* pbBinary, DWORD cbBinary, DWORD dwFlags, LPSTR pszString,
                                            DWORD* pcchString);
// cchString 0 means a zero-terminated string. CRYPT_STRING_BASE64 ignores
// white space; anything else that is not Base64 fails with ERROR_INVALID_DATA.
// With a null pbBinary *pcbBinary receives the size needed; a short buffer
// fails with ERROR_MORE_DATA. pdwSkip and pdwFlags may be null (they receive 0
// and the format used).
WINBASEAPI BOOL WINAPI CryptStringToBinaryW(LPCWSTR pszString, DWORD cchString, DWORD dwFlags, BYTE* pbBinary,
                                            DWORD* pcbBinary, DWORD* pdwSkip, DWORD* pdwFlags);
WINBASEAPI BOOL WINAPI CryptStringToBinaryA(LPCSTR pszString, DWORD cchString, DWORD dwFlags, BYTE* pbBinary,
                                            DWORD* pcbBinary, DWORD* pdwSkip, DWORD* pdwFlags);

// ---- credential manager ----
#define CRED_TYPE_GENERIC 1
#define CRED_TYPE_DOMAIN_PASSWORD 2
#define CRED_TYPE_DOMAIN_CERTIFICATE 3
#define CRED_TYPE_DOMAIN_VISIBLE_PASSWORD 4
#define CRED_TYPE_GENERIC_CERTIFICATE 5
#define CRED_TYPE_DOMAIN_EXTENDED 6

#define CRED_PERSIST_NONE 0
#define CRED_PERSIST_SESSION 1
#define CRED_PERSIST_LOCAL_MACHINE 2
#define CRED_PERSIST_ENTERPRISE 3

#define CRED_FLAGS_PASSWORD_FOR_CERT 0x0001
#define CRED_FLAGS_PROMPT_NOW 0x0002
#define CRED_FLAGS_USERNAME_TARGET 0x0004
#define CRED_PRESERVE_CREDENTIAL_BLOB 0x1

#define CRED_MAX_CREDENTIAL_BLOB_SIZE (5 * 512)
#define CRED_MAX_STRING_LENGTH 256
#define CRED_MAX_USERNAME_LENGTH (256 + 1 + 256)
#define CRED_MAX_GENERIC_TARGET_NAME_LENGTH 32767
#define CRED_MAX_ATTRIBUTES 64

#ifndef ERROR_NO_SUCH_LOGON_SESSION
#define ERROR_NO_SUCH_LOGON_SESSION 1312L
#endif
#ifndef ERROR_BAD_USERNAME
#define ERROR_BAD_USERNAME 2202L
#endif

typedef struct _CREDENTIAL_ATTRIBUTEW {
  LPWSTR Keyword;
  DWORD Flags;
  DWORD ValueSize;
  LPBYTE Value;
} CREDENTIAL_ATTRIBUTEW, *PCREDENTIAL_ATTRIBUTEW;

// In-memory record of the credential calls (never stored as bytes).
typedef struct _CREDENTIALW {
  DWORD Flags;
  DWORD Type;
  LPWSTR TargetName;
  LPWSTR Comment;
  FILETIME LastWritten;
  DWORD CredentialBlobSize;
  LPBYTE CredentialBlob;
  DWORD Persist;
  DWORD AttributeCount;
  PCREDENTIAL_ATTRIBUTEW Attributes;
  LPWSTR TargetAlias;
  LPWSTR UserName;
} CREDENTIALW, *PCREDENTIALW;

// Credentials belong to the current user (platform::CurrentUser's SID) and
// are matched by type and target name without regard to case. The blob is
// kept protected at rest. CredWriteW replaces an existing credential;
// CredReadW returns one block to release with CredFree; a missing credential
// fails with ERROR_NOT_FOUND. Attributes are not kept.
WINBASEAPI BOOL WINAPI CredWriteW(PCREDENTIALW Credential, DWORD Flags);
WINBASEAPI BOOL WINAPI CredReadW(LPCWSTR TargetName, DWORD Type, DWORD Flags, PCREDENTIALW* Credential);
WINBASEAPI BOOL WINAPI CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD Flags);
WINBASEAPI void WINAPI CredFree(PVOID Buffer);

// ---- Code signing (wintrust) ----
// A file's signature is a detached CMS signature (DER or PEM) beside it,
// named after the file with ".p7s" added. WinVerifyTrust with
// WINTRUST_ACTION_GENERIC_VERIFY_V2 and a WTD_CHOICE_FILE answers 0 only when
// the signature covers the file's bytes and its signer chains to one of the
// system root's trusted publishers ("certificates/publishers.pem", PEM);
// TRUST_E_NOSIGNATURE without a signature, TRUST_E_BAD_DIGEST when the file
// changed after signing, TRUST_E_SUBJECT_NOT_TRUSTED for any other signer.
// Revocation is not checked (no lists are fetched).
#define WTD_UI_ALL 1
#define WTD_UI_NONE 2
#define WTD_REVOKE_NONE 0x00000000
#define WTD_REVOKE_WHOLECHAIN 0x00000001
#define WTD_CHOICE_FILE 1
#define WTD_STATEACTION_IGNORE 0x00000000
#define WTD_REVOCATION_CHECK_CHAIN 0x00000040
#define WTD_CACHE_ONLY_URL_RETRIEVAL 0x00001000
#define TRUST_E_PROVIDER_UNKNOWN ((LONG)0x800B0001L)
#define TRUST_E_SUBJECT_FORM_UNKNOWN ((LONG)0x800B0003L)
#define TRUST_E_SUBJECT_NOT_TRUSTED ((LONG)0x800B0004L)
#define TRUST_E_NOSIGNATURE ((LONG)0x800B0100L)
#define TRUST_E_BAD_DIGEST ((LONG)0x80096010L)
typedef struct WINTRUST_FILE_INFO_ {
  DWORD cbStruct;
  LPCWSTR pcwszFilePath;
  HANDLE hFile;
  GUID* pgKnownSubject;
} WINTRUST_FILE_INFO, *PWINTRUST_FILE_INFO;
typedef struct _WINTRUST_DATA {
  DWORD cbStruct;
  LPVOID pPolicyCallbackData;
  LPVOID pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  WINTRUST_FILE_INFO* pFile;
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  LPWSTR pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
} WINTRUST_DATA, *PWINTRUST_DATA;
// {00AAC56B-CD44-11d0-8CC2-00C04FC295EE}
inline constexpr GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = {
    0x00AAC56B, 0xCD44, 0x11d0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};
WINBASEAPI LONG WINAPI WinVerifyTrust(HWND hwnd, GUID* pgActionID, LPVOID pWVTData);
