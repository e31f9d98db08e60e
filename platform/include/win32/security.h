// Security descriptors and the access lists of named objects (advapi32).
#pragma once
#include "win32/base.h"
#include "win32/system.h"

// ---- security descriptors ----
// A descriptor is one LocalAlloc block holding its discretionary access list
// in SDDL form ("D:" flags and ACEs); only DACLs are supported. File objects
// record the list they are given and take the file mode it implies (the
// system, administrators and the owner always keep full access).
typedef DWORD SECURITY_INFORMATION;
#define OWNER_SECURITY_INFORMATION 0x00000001L
#define GROUP_SECURITY_INFORMATION 0x00000002L
#define DACL_SECURITY_INFORMATION 0x00000004L
#define SACL_SECURITY_INFORMATION 0x00000008L
#define SDDL_REVISION_1 1
typedef struct _ACL ACL, *PACL;
typedef enum _SE_OBJECT_TYPE {
  SE_UNKNOWN_OBJECT_TYPE = 0,
  SE_FILE_OBJECT = 1,
  SE_SERVICE = 2,
  SE_PRINTER = 3,
  SE_REGISTRY_KEY = 4,
} SE_OBJECT_TYPE;
WINBASEAPI BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                          DWORD StringSDRevision,
                                                                          PVOID* SecurityDescriptor,
                                                                          PULONG SecurityDescriptorSize);
WINBASEAPI BOOL WINAPI GetSecurityDescriptorDacl(PVOID pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                                                 LPBOOL lpbDaclDefaulted);
// Win32 error code; only SE_FILE_OBJECT with DACL_SECURITY_INFORMATION.
WINBASEAPI DWORD WINAPI SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                              SECURITY_INFORMATION SecurityInfo, PSID psidOwner, PSID psidGroup,
                                              PACL pDacl, PACL pSacl);
