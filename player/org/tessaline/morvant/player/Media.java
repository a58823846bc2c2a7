package org.tessaline.morvant.player;

import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/**
 * What the player knows of a MEDIA before the engine sees it: whether it is a URL, the name it
 * shows, and, for a local path, why it cannot be played at all. The path is checked by the
 * player itself: the engine's probe of a FIFO or a device would wait its full bound, and would
 * say "no audio or video in it" of a directory.
 */
final class Media {
    private Media() {}

    /** A URL: a scheme of letters, digits, '+', '-' or '.', then "://" (as the adapter tells an MRL). */
    static boolean isUrl(String media) {
        int colon = media.indexOf("://");
        if (colon <= 0) return false;
        for (int i = 0; i < colon; i++) {
            char c = media.charAt(i);
            boolean schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                 || c == '+' || c == '-' || c == '.';
            if (!schemeChar) return false;
        }
        return true;
    }

    /** The name in the "Playing" line: a file's own name, a URL whole. */
    static String shownName(String media) {
        if (isUrl(media)) return media;
        try {
            Path name = Path.of(media).getFileName();
            return name == null ? media : name.toString();
        } catch (InvalidPathException e) {
            return media;
        }
    }

    /** Why a local path cannot be played, or null when it may be (a URL is left to the engine). */
    static String localProblem(String media) {
        if (isUrl(media)) return null;
        Path path;
        try {
            path = Path.of(media);
        } catch (InvalidPathException e) {
            return "not a valid path";
        }
        if (!Files.exists(path)) {
            return Files.exists(path, LinkOption.NOFOLLOW_LINKS) ? "no such file (a broken link)" : "no such file";
        }
        if (Files.isDirectory(path)) return "is a directory";
        if (!Files.isRegularFile(path)) return "not a regular file";
        if (!Files.isReadable(path)) return "cannot be read (permission denied)";
        return null;
    }
}
