package org.tessaline.morvant.e2e;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;

import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A loopback HTTP server of one file, for the stream tests: {@code /NAME} serves it whole (with
 * byte ranges, as the engine asks for them), {@code /half/NAME} sends its first half and then
 * closes the connection, every other path answers 404. It listens on 127.0.0.1 only.
 */
final class ToneServer implements AutoCloseable {
    private static final Pattern RANGE = Pattern.compile("bytes=(\\d+)-(\\d*)");

    final byte[] content;
    final String name;
    private final HttpServer server;
    private final ExecutorService threads;
    /** The furthest byte that /half/ has sent. */
    private final AtomicInteger halfServed = new AtomicInteger();

    ToneServer(Path file) throws IOException {
        content = Files.readAllBytes(file);
        name = file.getFileName().toString();
        server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 16);
        threads = Executors.newCachedThreadPool(r -> {
            Thread t = new Thread(r, "tone-server");
            t.setDaemon(true);
            return t;
        });
        server.setExecutor(threads);
        server.createContext("/", exchange -> {
            try (exchange) {
                String path = exchange.getRequestURI().getPath();
                if (path.equals("/" + name)) {
                    send(exchange, content.length);
                } else if (path.equals("/half/" + name)) {
                    send(exchange, content.length / 2);
                } else {
                    exchange.sendResponseHeaders(404, -1);
                }
            }
        });
        server.start();
    }

    String url(String path) {
        return "http://127.0.0.1:" + server.getAddress().getPort() + path;
    }

    int halfServed() {
        return halfServed.get();
    }

    /**
     * Answers a GET of the whole file or of a byte range, announcing the full length but sending
     * no byte at or past {@code limit}; when that falls short, the connection drops there.
     */
    private void send(HttpExchange exchange, int limit) throws IOException {
        int from = 0;
        int to = content.length;
        String range = exchange.getRequestHeaders().getFirst("Range");
        Matcher m = range == null ? null : RANGE.matcher(range.trim());
        boolean partial = m != null && m.matches();
        if (partial) {
            from = Integer.parseInt(m.group(1));
            if (!m.group(2).isEmpty()) to = Math.min(to, Integer.parseInt(m.group(2)) + 1);
            if (from >= content.length) {
                exchange.getResponseHeaders().set("Content-Range", "bytes */" + content.length);
                exchange.sendResponseHeaders(416, -1);
                return;
            }
            exchange.getResponseHeaders().set("Content-Range",
                                              "bytes " + from + "-" + (to - 1) + "/" + content.length);
        }
        exchange.getResponseHeaders().set("Content-Type", "application/ogg");
        exchange.getResponseHeaders().set("Accept-Ranges", "bytes");
        exchange.sendResponseHeaders(partial ? 206 : 200, to - from);
        int end = Math.min(to, limit);
        OutputStream body = exchange.getResponseBody();
        if (end > from) {
            body.write(content, from, end - from);
            body.flush();
            if (limit < content.length) halfServed.accumulateAndGet(end, Math::max);
        }
        // A failing handler is the one way to make the server drop the connection: closing a
        // body that is short of its length would leave the connection open, waiting for the rest.
        if (end < to) throw new IOException("cut short on purpose at byte " + end);
    }

    @Override
    public void close() {
        server.stop(0);
        threads.shutdownNow();
    }
}
