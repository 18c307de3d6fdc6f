/* The IVI-C session library: session handles with a 32-bit data word, a
   recursive lock per session and the error of each session (and, for the
   handle 0, of each thread). A C interface, shared by every driver of the
   process; texts are narrow ISO-8859-1 strings.

   Statuses: 0 success; IVISESSION_ERROR_INVALID_SESSION for a handle that
   names no session (never created, or disposed). */
#ifndef VQ_IVI_SESSION_H
#define VQ_IVI_SESSION_H

#include <stdint.h>

#if defined(__GNUC__) && !defined(__clang__)
/* noplt: callers reach these through the GOT directly, one jump less on
   every call of an IVI-C function, which makes three of them. */
#define VQ_IVISESSION_API __attribute__((visibility("default"), noplt))
#elif defined(__GNUC__)
#define VQ_IVISESSION_API __attribute__((visibility("default")))
#else
#define VQ_IVISESSION_API
#endif

#define IVISESSION_ERROR_INVALID_SESSION ((int32_t)0xBFFA1190u)
#define IVISESSION_ERROR_NULL_POINTER ((int32_t)0xBFFA0058u)
#define IVISESSION_ERROR_OUT_OF_MEMORY ((int32_t)0xBFFA0056u)
#define IVISESSION_ERROR_CANNOT_RECOVER ((int32_t)0xBFFA0000u)

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a session and writes its handle. Handles are never 0 and never
   given out twice in a process. */
VQ_IVISESSION_API int32_t IviSession_New(uint32_t* session);

/* Ends the session: its handle becomes invalid at once, and every thread
   waiting in IviSession_Lock on it returns IVISESSION_ERROR_INVALID_SESSION. */
VQ_IVISESSION_API int32_t IviSession_Dispose(uint32_t session);

/* The session's data word, 0 until set. */
VQ_IVISESSION_API int32_t IviSession_SetDataPtr(uint32_t session, uint32_t data);
VQ_IVISESSION_API int32_t IviSession_GetDataPtr(uint32_t session, uint32_t* data);

/* Takes or releases one hold of the session's lock, which is recursive for
   the holding thread. caller_has_lock may be null; otherwise Lock takes no
   hold while it reads non-zero and sets it to 1 after taking one, and Unlock
   releases nothing while it reads 0 and sets it to 0 after releasing. */
VQ_IVISESSION_API int32_t IviSession_Lock(uint32_t session, uint16_t* caller_has_lock);
VQ_IVISESSION_API int32_t IviSession_Unlock(uint32_t session, uint16_t* caller_has_lock);

/* Replaces the error of the session (handle 0: of the calling thread); a null
   text stores an empty one. */
VQ_IVISESSION_API int32_t IviSession_SetError(uint32_t session, int32_t status, const char* text);

/* Writes the error's status (when status is not null) and copies its text:
   a null buffer or size 0 writes nothing and returns the size the text needs
   (length + 1); a negative size or one above the length writes the whole
   text and returns 0; a smaller size writes size - 1 bytes and a terminator
   and returns the size needed. The error is cleared once its whole text has
   been delivered (result 0), so a size query leaves it for the next call.
   No error reads as status 0 and an empty text. */
VQ_IVISESSION_API int32_t IviSession_GetError(uint32_t session, int32_t buffer_size, int32_t* status, char* buffer);

VQ_IVISESSION_API int32_t IviSession_ClearError(uint32_t session);

#ifdef __cplusplus
}
#endif

#endif
