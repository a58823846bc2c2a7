package org.tessaline.morvant.e2e;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The plainest static HTTP server: HTTP/1.0, no byte ranges (a Range header is ignored), no
 * Content-Length; it sends the whole file and closes the connection, and answers 404 for a
 * name it does not hold. On 127.0.0.1 only, one thread per connection.
 */
final class PlainServer implements AutoCloseable {
    private final ServerSocket socket;
    private final Map<String, byte[]> files = new ConcurrentHashMap<>();

    PlainServer() throws IOException {
        socket = new ServerSocket(0, 16, InetAddress.getLoopbackAddress());
        Thread accept = new Thread(this::accept, "plain-server");
        accept.setDaemon(true);
        accept.start();
    }

    /** Serves {@code content} as /NAME; returns its URL. */
    String serve(String name, byte[] content) {
        files.put("/" + name, content);
        return url("/" + name);
    }

    String url(String path) {
        return "http://127.0.0.1:" + socket.getLocalPort() + path;
    }

    private void accept() {
        try {
            for (;;) {
                Socket connection = socket.accept();
                Thread t = new Thread(() -> answer(connection), "plain-server-connection");
                t.setDaemon(true);
                t.start();
            }
        } catch (IOException closed) {
            // close() ends the loop
        }
    }

    private void answer(Socket connection) {
        try (connection) {
            BufferedReader in = new BufferedReader(new InputStreamReader(connection.getInputStream(),
                                                                         StandardCharsets.ISO_8859_1));
            String request = in.readLine();
            for (String header = request; header != null && !header.isEmpty();) header = in.readLine();
            String[] parts = request == null ? new String[0] : request.split(" ");
            byte[] content = parts.length >= 2 ? files.get(parts[1]) : null;
            OutputStream out = connection.getOutputStream();
            String head = content == null ? "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                          : "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
            out.write(head.getBytes(StandardCharsets.ISO_8859_1));
            if (content != null) out.write(content);
            out.flush();
        } catch (IOException e) {
            // the engine hung up first: nothing to answer
        }
    }

    @Override
    public void close() {
        try {
            socket.close();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
