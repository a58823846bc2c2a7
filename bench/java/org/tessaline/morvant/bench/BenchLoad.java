package org.tessaline.morvant.bench;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.stream.Stream;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/**
 * One MorvantLoader.load() as an application makes it: the first call in a fresh JVM, timed in
 * that JVM, from the class's loading to the library loaded; with an empty cache folder (first run)
 * and with the file of an earlier run (reused). Against the floor of any loader that checks the
 * jar's library by its hash: the same jar's resource read and hashed, written to a new file (first
 * run) or a file read back and hashed (reused), and System.load. A reference jar (an older
 * MorvantLoader), when given, runs the same cases. The JVMs of every case run interleaved at
 * random, so that a change of machine load falls on all of them.
 *
 * <p>{@code BenchLoad OUT.json PLATFORMS_JAR RUNS [REFERENCE_JAR]}: writes the medians in Google
 * Benchmark's JSON form ("loader/first/ours", ...), which scripts/bench reads.
 */
public final class BenchLoad {
    private BenchLoad() {}

    /** The child: [mode, path]; prints the nanoseconds that the mode took. */
    public static final class Child {
        public static void main(String[] args) throws Exception {
            long start = System.nanoTime();
            if (args[0].equals("load")) {
                MorvantLoader.load();
            } else {
                floor(args[0].equals("floor-first"), Paths.get(args[1]));
            }
            System.out.println(System.nanoTime() - start);
        }

        /** What any loader of a checked file does: read and hash the jar's, write or check the file, load it. */
        static void floor(boolean first, Path file) throws Exception {
            String[] index = new String(read("/morvant-native/platforms.txt"), StandardCharsets.UTF_8).split("\n")[0]
                                 .split(" ");
            byte[] bytes = read("/morvant-native/" + index[0] + "/" + index[3]);
            if (!sha256(bytes).equals(index[2])) throw new IllegalStateException("a damaged jar");
            if (first) {
                Files.createDirectories(file.getParent());
                Files.write(file, bytes);
            } else if (!sha256(Files.readAllBytes(file)).equals(index[2])) {
                throw new IllegalStateException(file + " changed");
            }
            System.load(file.toString());
        }

        static byte[] read(String name) throws IOException {
            try (InputStream in = Child.class.getResourceAsStream(name)) {
                ByteArrayOutputStream out = new ByteArrayOutputStream();
                in.transferTo(out);
                return out.toByteArray();
            }
        }

        static String sha256(byte[] bytes) throws Exception {
            StringBuilder hex = new StringBuilder();
            for (byte b : MessageDigest.getInstance("SHA-256").digest(bytes)) {
                hex.append(Character.forDigit((b >> 4) & 15, 16)).append(Character.forDigit(b & 15, 16));
            }
            return hex.toString();
        }
    }

    /** A case: the variant (ours, floor, reference) and whether the file is reused. */
    record Case(String variant, boolean reused, String jar) {
        String name() {
            return "loader/" + (reused ? "reused" : "first") + "/" + variant;
        }
    }

    public static void main(String[] args) throws Exception {
        Path out = Paths.get(args[0]);
        String platformsJar = args[1];
        int runs = Integer.parseInt(args[2]);
        String benchJar = new File(BenchLoad.class.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
        List<Case> cases = new ArrayList<>();
        for (boolean reused : new boolean[] {false, true}) {
            cases.add(new Case("ours", reused, platformsJar));
            cases.add(new Case("floor", reused, platformsJar));
            if (args.length > 3) cases.add(new Case("reference", reused, args[3]));
        }
        Path work = Files.createTempDirectory("morvant-bench-load-");
        try {
            // The reused cases start from the file that one earlier run left.
            for (Case c : cases) {
                if (c.reused()) run(c, work.resolve(c.variant()), benchJar, false);
            }
            List<Case> order = new ArrayList<>();
            for (Case c : cases) order.addAll(Collections.nCopies(runs, c));
            Collections.shuffle(order, new Random(1));
            Map<Case, List<Long>> times = new LinkedHashMap<>();
            int fresh = 0;
            for (Case c : order) {
                Path folder = c.reused() ? work.resolve(c.variant()) : work.resolve("fresh-" + fresh++);
                times.computeIfAbsent(c, k -> new ArrayList<>()).add(run(c, folder, benchJar, c.reused()));
                if (!c.reused()) remove(folder);
            }
            try (Writer w = Files.newBufferedWriter(out)) {
                w.write("{\"benchmarks\": [\n");
                String separator = "";
                for (Map.Entry<Case, List<Long>> e : times.entrySet()) {
                    List<Long> t = e.getValue();
                    t.sort(Comparator.naturalOrder());
                    long median = t.get(t.size() / 2);
                    w.write(separator + "{\"run_name\": \"" + e.getKey().name() + "\", \"aggregate_name\": \"median\", "
                            + "\"real_time\": " + median + ", \"runs\": " + t.size() + "}");
                    separator = ",\n";
                }
                w.write("\n]}\n");
            }
        } finally {
            remove(work);
        }
    }

    /**
     * One child JVM of the case, with its cache folder and java.io.tmpdir in folder (for the
     * floor, reusing the file there or writing it): the nanoseconds it reports.
     */
    static long run(Case c, Path folder, String benchJar, boolean reuse) throws IOException, InterruptedException {
        Files.createDirectories(folder.resolve("tmp"));
        List<String> command = new ArrayList<>(List.of(
            Paths.get(System.getProperty("java.home"), "bin", "java").toString(), "-Djava.io.tmpdir=" + folder.resolve("tmp"),
            "-Djava.library.path=" + folder.resolve("none"), "-cp", benchJar + File.pathSeparator + c.jar(),
            Child.class.getName()));
        command.addAll(c.variant().equals("floor") ? List.of(reuse ? "floor-reused" : "floor-first",
                                                             folder.resolve("floor/libmorvant.so").toString())
                                                   : List.of("load"));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().put("XDG_CACHE_HOME", folder.resolve("cache").toString());
        Process p = builder.start();
        String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
        if (p.waitFor() != 0 || !said.matches("[0-9]+")) throw new IOException(c.name() + ": " + said);
        return Long.parseLong(said);
    }

    static void remove(Path folder) throws IOException {
        try (Stream<Path> all = Files.walk(folder)) {
            for (Path p : all.sorted(Comparator.reverseOrder()).toList()) Files.delete(p);
        }
    }
}
