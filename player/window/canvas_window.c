/*
 * libmorvant-player-window: the natives of org.tessaline.morvant.player.CanvasWindow, over the
 * JDK's public AWT native interface (jawt.h). JAWT_GetAWT is taken from the libjawt.so that the
 * JVM running this code has loaded (System.loadLibrary("jawt"), by the Java side): no run path
 * and no dependency ties the library to one JDK.
 */
#include <jawt.h>
#include <jawt_md.h>
#include <jni.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

typedef jboolean(JNICALL *GetAwtFn)(JNIEnv *env, JAWT *awt);

/* The JVM's own JAWT_GetAWT, or an exception pending and NULL. */
static GetAwtFn JvmGetAwt(JNIEnv *env) {
    void *jawt = dlopen("libjawt.so", RTLD_LAZY | RTLD_NOLOAD);
    GetAwtFn getAwt = jawt != NULL ? (GetAwtFn)dlsym(jawt, "JAWT_GetAWT") : NULL;
    if (jawt != NULL) dlclose(jawt); /* the reference that RTLD_NOLOAD took; the JVM keeps it */
    if (getAwt == NULL) {
        jclass error = (*env)->FindClass(env, "java/lang/UnsatisfiedLinkError");
        if (error != NULL)
            (*env)->ThrowNew(env, error,
                             "libjawt.so is not loaded: System.loadLibrary(\"jawt\") first");
    }
    return getAwt;
}

/*
 * Runs `work` on the canvas's X11 drawing surface, with the surface locked (which holds AWT's
 * lock). The Java side has checked that `canvas` is a displayable java.awt.Canvas: JAWT on a
 * lightweight component reads a peer that is not there.
 */
static jlong WithSurface(JNIEnv *env, jobject canvas, jlong (*work)(JAWT_X11DrawingSurfaceInfo *)) {
    GetAwtFn getAwt = JvmGetAwt(env);
    if (getAwt == NULL) return 0;
    JAWT awt;
    awt.version = JAWT_VERSION_9;
    if (getAwt(env, &awt) == JNI_FALSE) return 0;
    JAWT_DrawingSurface *surface = awt.GetDrawingSurface(env, canvas);
    if (surface == NULL) return 0;
    jlong result = 0;
    jint lock = surface->Lock(surface);
    if ((lock & JAWT_LOCK_ERROR) == 0) {
        JAWT_DrawingSurfaceInfo *info = surface->GetDrawingSurfaceInfo(surface);
        if (info != NULL) {
            JAWT_X11DrawingSurfaceInfo *x11 = (JAWT_X11DrawingSurfaceInfo *)info->platformInfo;
            if (x11 != NULL) result = work(x11);
            surface->FreeDrawingSurfaceInfo(info);
        }
        surface->Unlock(surface);
    }
    awt.FreeDrawingSurface(surface);
    return result;
}

static jlong WindowId(JAWT_X11DrawingSurfaceInfo *x11) {
    return (jlong)x11->drawable;
}

static jlong ResetScreenSaver(JAWT_X11DrawingSurfaceInfo *x11) {
    XResetScreenSaver(x11->display);
    XFlush(x11->display);
    return 1;
}

JNIEXPORT jlong JNICALL Java_org_tessaline_morvant_player_CanvasWindow_windowId(JNIEnv *env,
                                                                                jclass cls,
                                                                                jobject canvas) {
    (void)cls;
    return WithSurface(env, canvas, WindowId);
}

JNIEXPORT jboolean JNICALL Java_org_tessaline_morvant_player_CanvasWindow_resetScreenSaver(
    JNIEnv *env, jclass cls, jobject canvas) {
    (void)cls;
    return WithSurface(env, canvas, ResetScreenSaver) != 0 ? JNI_TRUE : JNI_FALSE;
}
