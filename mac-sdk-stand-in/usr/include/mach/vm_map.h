// Freeing memory that the kernel handed out, as far as GoogleTest uses it.
// Declarations only, for compiling on Linux; see ../../../README.md.
#ifndef TESVAR_MAC_SDK_MACH_VM_MAP_H_
#define TESVAR_MAC_SDK_MACH_VM_MAP_H_

#include <mach/mach_init.h>

#ifdef __cplusplus
extern "C" {
#endif

kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address,
                            vm_size_t size);

#ifdef __cplusplus
}
#endif

#endif  // TESVAR_MAC_SDK_MACH_VM_MAP_H_
