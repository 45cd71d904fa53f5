// The Mach types and the task port, as far as GoogleTest uses them to count
// a process's threads. Declarations only, for compiling on Linux; see
// ../../../README.md.
#ifndef TESVAR_MAC_SDK_MACH_MACH_INIT_H_
#define TESVAR_MAC_SDK_MACH_MACH_INIT_H_

#include <stdint.h>

typedef unsigned int mach_port_t;
typedef mach_port_t task_t;
typedef mach_port_t thread_t;
typedef mach_port_t thread_act_t;
typedef thread_act_t* thread_act_array_t;
typedef unsigned int mach_msg_type_number_t;
typedef int kern_return_t;
typedef uintptr_t vm_address_t;
typedef uintptr_t vm_size_t;
typedef mach_port_t vm_map_t;

#define KERN_SUCCESS 0

#ifdef __cplusplus
extern "C" {
#endif

extern mach_port_t mach_task_self_;
#define mach_task_self() mach_task_self_

#ifdef __cplusplus
}
#endif

#endif  // TESVAR_MAC_SDK_MACH_MACH_INIT_H_
